// TResizeForm: the resize dialog of the viewer. Made for one use; its result
// is the modal result: OkBtn closes with mrOk only for a size it accepts.
//
// A size is accepted when both texts are whole numbers from 1 to
// kMaxResizeSide and their product is at most kMaxResizePixels. The bound
// keeps a mistyped size from asking for more memory than a picture may
// take: the resize holds the source, an intermediate and the result at once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"

namespace editor {

inline constexpr int kMaxResizeSide = 32768;
inline constexpr int64_t kMaxResizePixels = int64_t{1} << 26;  // 8192 x 8192

// True with the two values when the texts give an accepted size.
bool ParseResizeSize(const std::string& width_text, const std::string& height_text, int& width,
                     int& height);

class TResizeForm : public ui::Form {
  Q_OBJECT

 public:
  explicit TResizeForm(QWidget* owner);

  ui::Edit* WidthFld;
  ui::Edit* HeightFld;
  ui::CheckBox* InterpolatedCB;
  ui::Label* FilterLbl;
  ui::ComboBox* FilterCB;
  ui::Label* DestFormatLbl;
  ui::ComboBox* DestFormatCB;
  ui::Button* OkBtn;
  ui::Button* CancelBtn;

  // The sizes OK accepted.
  int ChosenWidth = 0;
  int ChosenHeight = 0;

  void FormCreate();
  // The filter and the destination format count only when interpolating.
  void InterpolatedCBClick();
  // "Invalid width and/or height value." for a size it refuses; the dialog
  // stays open then.
  void OkBtnClick();
};

}  // namespace editor
