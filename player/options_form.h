// The player's options dialog, opened from the show by a function key.
//
// OK writes the four values into the options text and saves it (the
// program then restarts with it, player_options.h); a failure to save
// reaches the default exception handler, the dialog stays open and the
// executable stays as it was. Cancel and the close box change nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/slide_options_page.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/page_control.h"
#include "player/player_options.h"

namespace player {

class TSlideShowOptions_F : public ui::Form {
 public:
  // options: the show's values, which OK changes.
  explicit TSlideShowOptions_F(TPlayerOptions& options);

  ui::PageControl* PageControl1;
  std::unique_ptr<editor::TSlideOptionsPage> General;
  ui::ComboBox* ImageSort_L;
  ui::Button* ok_B;
  ui::Button* Cancel_B;

  // Where OK sends the new options text; unset: SavePlayerOptions.
  std::function<void(const std::string& text)> Save;

  void FormActivate();
  void ok_BClick();
  void Cancel_BClick();

 private:
  TPlayerOptions& options_;
};

}  // namespace player
