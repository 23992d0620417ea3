// The editor's slide-show options dialog: the three settings of section
// SLIDESHOW (slide_show.h). OK writes them, Cancel and the close box leave
// them, Help opens the help at context 100.
#pragma once

#include <memory>

#include "editor/settings.h"
#include "editor/slide_options_page.h"
#include "platform/ui/form.h"
#include "platform/ui/page_control.h"

namespace editor {

class TSlideShowOptions_F : public ui::Form {
 public:
  explicit TSlideShowOptions_F(const TSettingsFile& settings, QWidget* owner = nullptr);

  ui::PageControl* PageControl1;
  std::unique_ptr<TSlideOptionsPage> General;
  ui::Button* ok_B;
  ui::Button* Cancel_B;
  ui::Button* Help_B;

  // A Timer that is not a whole number raises here, leaving the boxes as
  // they were.
  void FormActivate();
  void ok_BClick();
  void Cancel_BClick();
  void Help_BClick();

 private:
  const TSettingsFile& settings_;
};

}  // namespace editor
