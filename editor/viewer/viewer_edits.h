// The viewer's edit commands: one row per menu command, the transform it
// runs and its settings. A row with a prompt asks for one number first (its
// default text is shown); the number goes to the transform's maker.
#pragma once

#include <memory>
#include <vector>

#include "imaging/transforms/image_transform.h"

namespace editor {

struct TViewerEdit {
  const char* MenuName;  // the menu item's component name
  const char* Caption;
  // nullptr for a command without a prompt.
  const char* PromptCaption;
  const char* PromptLabel;
  const char* PromptDefault;
  std::unique_ptr<imaging::TImageTransform> (*Make)(double value);
};

// The nineteen edits, in menu order.
const std::vector<TViewerEdit>& ViewerEdits();

}  // namespace editor
