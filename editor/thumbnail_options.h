// The thumbnail options dialog: cells across and down a page, the
// thumbnail size, the wallpaper and the look of the tab bar.
//
// States: hidden --ShowModal--> modal; activation fills it from the
// settings file and sets Tag 0, so only an OK of this showing counts;
// --OK with a wallpaper that is empty or names a file--> hidden, Tag 1;
// --Cancel or the close box--> hidden, Tag 0.
#pragma once

#include "editor/settings.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/page_control.h"
#include "platform/ui/spin_edit.h"

namespace editor {

struct TThumbSize {
  int Width;
  int Height;
};
// The rows of the size list, in list order.
inline constexpr TThumbSize kThumbSizes[] = {{70, 70},   {80, 80},   {90, 90},   {100, 80},
                                             {100, 100}, {110, 110}, {120, 100}, {120, 120},
                                             {130, 130}, {140, 140}};
// The row of the size, 1 (80 x 80) when the list does not hold it.
int ThumbSizeIndex(int width, int height);

class TThumbnailOptions_F : public ui::Form {
  Q_OBJECT

 public:
  TThumbnailOptions_F(QWidget* owner, const TSettingsFile& settings);

  ui::PageControl* PageControl1;
  ui::SpinEdit* ThumbsWidth_L;
  ui::SpinEdit* ThumbsHeight_L;
  ui::ComboBox* Thumbsize_L;
  ui::Edit* Background_T;
  ui::Button* Locate_B;
  ui::ComboBox* TabStyle_L;
  ui::Button* ok_B;
  ui::Button* Cancel_B;
  ui::Button* Help_B;

  // The thumbnail size the main window has, for the size list.
  int ThumbWidth = 80;
  int ThumbHeight = 80;

  void FormActivate();
  void ok_BClick();
  void Cancel_BClick();
  void Locate_BClick();

 private:
  const TSettingsFile& settings_;
};

}  // namespace editor
