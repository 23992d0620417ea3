/*
 * Builds the colour-format dialog and translates between its radio buttons and the image format
 * numbers. A caller first runs SetFormatChoice with the picture's format, shows the form modally,
 * and on mrOk reads the result with GetFormatChoice and the two check boxes. Both functions reach
 * the buttons through FormatButton, whose table ties a button to its format.
 */
#include "editor/viewer/format_conversion_form.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace editor {

TFormatConversionForm::TFormatConversionForm(QWidget* owner) : ui::Form(owner) {
  SetCaption("Format Conversion");
  SetBorderStyle(ui::bsDialog);
  SetBorderIcons(ui::biSystemMenu);
  SetPosition(ui::poScreenCenter);
  SetClientWidth(300);
  SetClientHeight(280);

  auto* layout = new QVBoxLayout(this);
  PageControl1 = new ui::PageControl(this);
  layout->addWidget(PageControl1, 1);
  QWidget* page = PageControl1->AddPage("Color");
  auto* column = new QVBoxLayout(page);
  // The buttons share one parent page, which is what makes them a single exclusive group.
  auto radio = [&](const char* name, const char* caption) {
    auto* button = new ui::RadioButton(page, caption);
    button->setObjectName(name);
    column->addWidget(button);
    return button;
  };
  BlackWhiteRB = radio("BlackWhiteRB", "&Black and White");
  Gray16RB = radio("Gray16RB", "16 &Shades of Gray");
  Gray256RB = radio("Gray256RB", "256 S&hades of Gray");
  Color16RB = radio("Color16RB", "16 &Colors");
  Color256RB = radio("Color256RB", "256 C&olors");
  TrueColorRB = radio("TrueColorRB", "&True Color");
  DitherCB = new ui::CheckBox(page, "Floyd Steinberg &Dither");
  QuantizeCB = new ui::CheckBox(page, "&Quantize");
  DitherCB->setObjectName("DitherCB");
  QuantizeCB->setObjectName("QuantizeCB");
  column->addWidget(DitherCB);
  column->addWidget(QuantizeCB);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  buttons->addStretch(1);
  OkBtn = new ui::Button(this, "&OK");
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(ui::mrOk);
  BitBtn1 = new ui::Button(this, "&Cancel");
  BitBtn1->SetCancel(true);
  BitBtn1->SetModalResult(ui::mrCancel);
  OkBtn->setObjectName("OkBtn");
  BitBtn1->setObjectName("BitBtn1");
  buttons->addWidget(OkBtn);
  buttons->addWidget(BitBtn1);
}

// The format number is the index into the table, so the table must keep the enum's order. A format
// above ifTrueColor gives null; the two functions below stay within the range and use the result
// unchecked.
ui::RadioButton* TFormatConversionForm::FormatButton(imaging::TImageFormat format) const {
  ui::RadioButton* const buttons[] = {BlackWhiteRB, Gray16RB, Gray256RB, Color16RB, Color256RB, TrueColorRB};
  return format <= imaging::ifTrueColor ? buttons[format] : nullptr;
}

void SetFormatChoice(TFormatConversionForm& form, imaging::TImageFormat format) {
  for (int f = imaging::ifBlackWhite; f <= imaging::ifTrueColor; ++f) {
    ui::RadioButton* button = form.FormatButton(static_cast<imaging::TImageFormat>(f));
    // A group of exclusive buttons never lets the last checked one go.
    button->setAutoExclusive(false);
    button->SetChecked(false);
    // Exclusivity comes back on after the button is cleared, so that a later click on one button
    // again clears the others.
    button->setAutoExclusive(true);
    button->setEnabled(f != format);
  }
}

imaging::TImageFormat GetFormatChoice(const TFormatConversionForm& form) {
  // The loop stops short of ifTrueColor: its button is not asked, because the value returned at
  // the end covers it.
  for (int f = imaging::ifBlackWhite; f < imaging::ifTrueColor; ++f) {
    const auto format = static_cast<imaging::TImageFormat>(f);
    if (form.FormatButton(format)->Checked()) return format;
  }
  return imaging::ifTrueColor;
}

}  // namespace editor
