// The page "General" that the option dialogs of both slide shows share: the
// seconds per picture (1 to 60) and the two check boxes.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/spin_edit.h"

namespace editor {

struct TSlideOptionsPage {
  // Builds the controls on `page`; the caller adds what is its own below
  // them, from the `next_top` pixel row on.
  explicit TSlideOptionsPage(QWidget* page);

  ui::GroupBox* GroupBox1;
  ui::SpinEdit* SlideTimer_L;
  ui::CheckBox* DisplayCaption_Check;
  ui::CheckBox* SpaceBarAdvice_Check;
  int next_top = 0;
};

}  // namespace editor
