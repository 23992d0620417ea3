// TFormatConversionForm: the colour-conversion dialog of the viewer. Made
// for one use; its result is the modal result (mrOk from OkBtn).
#pragma once

#include "imaging/dib_types.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/page_control.h"

namespace editor {

class TFormatConversionForm : public ui::Form {
  Q_OBJECT

 public:
  explicit TFormatConversionForm(QWidget* owner);

  ui::PageControl* PageControl1;
  // One per image format, in format order 0 to 5.
  ui::RadioButton* BlackWhiteRB;
  ui::RadioButton* Gray16RB;
  ui::RadioButton* Gray256RB;
  ui::RadioButton* Color16RB;
  ui::RadioButton* Color256RB;
  ui::RadioButton* TrueColorRB;
  ui::CheckBox* DitherCB;
  ui::CheckBox* QuantizeCB;
  ui::Button* OkBtn;
  ui::Button* BitBtn1;

  ui::RadioButton* FormatButton(imaging::TImageFormat format) const;
};

// The current format's button is disabled, so it cannot be chosen; none is
// selected.
void SetFormatChoice(TFormatConversionForm& form, imaging::TImageFormat format);
// The first selected of the five formats below true colour; true colour
// when none of them is selected.
imaging::TImageFormat GetFormatChoice(const TFormatConversionForm& form);

}  // namespace editor
