/*
 * Asks for a new picture size and lets the dialog close with OK only when the typed size passes
 * the limits. ParseResizeSize does the checking apart from the form, and OkBtnClick feeds it the
 * two edit texts and takes the accepted numbers into ChosenWidth and ChosenHeight. The check box
 * governs whether the filter and destination format controls can be used.
 */
#include "editor/viewer/resize_form.h"

#include <utility>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "imaging/transforms/resample.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"
#include "platform/ui/dialogs.h"

namespace editor {

bool ParseResizeSize(const std::string& width_text, const std::string& height_text, int& width,
                     int& height) {
  // Parsing goes into locals, so a refused size leaves the caller's width and height as they were,
  // even when only the second text is bad.
  int w = 0, h = 0;
  try {
    w = base::StrToInt(width_text);
    h = base::StrToInt(height_text);
  } catch (const base::EConvertError&) {
    return false;
  }
  if (w < 1 || h < 1 || w > kMaxResizeSide || h > kMaxResizeSide) return false;
  // The side limit alone is not enough: 32768 x 32768 passes it but is 2^30 pixels, while 32768 x
  // 2048 is exactly 2^26 and is still accepted. Multiplying in 64 bits keeps the product exact if
  // the side limit is ever raised.
  if (int64_t{w} * h > kMaxResizePixels) return false;
  width = w;
  height = h;
  return true;
}

TResizeForm::TResizeForm(QWidget* owner) : ui::Form(owner) {
  SetCaption("Picture Resize");
  SetBorderStyle(ui::bsDialog);
  SetBorderIcons(ui::biSystemMenu);
  SetPosition(ui::poScreenCenter);
  SetClientWidth(300);
  SetClientHeight(220);

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  WidthFld = new ui::Edit(this);
  HeightFld = new ui::Edit(this);
  WidthFld->SetText("100");
  HeightFld->SetText("100");
  form->addRow("&Width :", WidthFld);
  form->addRow("&Height :", HeightFld);
  InterpolatedCB = new ui::CheckBox(this, "&Interpolated");
  InterpolatedCB->OnClick = [this](ui::CheckBox*) { InterpolatedCBClick(); };
  form->addRow(InterpolatedCB);
  FilterLbl = new ui::Label(this, "&Filter");
  FilterCB = new ui::ComboBox(this);
  // Items are added in enum order, so the selected index converts straight back to a
  // TResizeFilter.
  for (int f = 0; f < imaging::kResizeFilterCount; ++f)
    FilterCB->AddItem(imaging::ResizeFilterInfo(static_cast<imaging::TResizeFilter>(f)).Name);
  form->addRow(FilterLbl, FilterCB);
  DestFormatLbl = new ui::Label(this, "&Destination format");
  DestFormatCB = new ui::ComboBox(this);
  for (const char* format :
       {"Black and white", "Gray scale 16", "Gray scale 256", "Color 16", "Color 256", "True Color"})
    DestFormatCB->AddItem(format);
  form->addRow(DestFormatLbl, DestFormatCB);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  buttons->addStretch(1);
  OkBtn = new ui::Button(this, "&OK");
  OkBtn->SetDefault(true);
  OkBtn->OnClick = [this](ui::Button*) { OkBtnClick(); };
  CancelBtn = new ui::Button(this, "&Cancel");
  CancelBtn->SetCancel(true);
  // Cancel needs no handler, as its modal result ends the dialog; OK has no such preset result
  // because its click must validate first.
  CancelBtn->SetModalResult(ui::mrCancel);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);

  const std::pair<QWidget*, const char*> names[] = {
      {WidthFld, "WidthFld"},         {HeightFld, "HeightFld"},         {InterpolatedCB, "InterpolatedCB"},
      {FilterLbl, "FilterLbl"},       {FilterCB, "FilterCB"},           {DestFormatLbl, "DestFormatLbl"},
      {DestFormatCB, "DestFormatCB"}, {OkBtn, "OkBtn"},                 {CancelBtn, "CancelBtn"}};
  for (const auto& [widget, name] : names) widget->setObjectName(name);
  // FormCreate uses the combo boxes and the check box, so the handler is attached after they exist
  // and before Created is called.
  OnCreate = [this](ui::Form*) { FormCreate(); };
  Created();
}

void TResizeForm::FormCreate() {
  FilterCB->SetItemIndex(0);
  // No click has happened yet, so this first call brings the dependent controls in line with the
  // check box.
  InterpolatedCBClick();
}

void TResizeForm::InterpolatedCBClick() {
  const bool on = InterpolatedCB->Checked();
  for (QWidget* w : std::initializer_list<QWidget*>{FilterCB, FilterLbl, DestFormatCB, DestFormatLbl})
    w->setEnabled(on);
}

void TResizeForm::OkBtnClick() {
  // The modal result is set only on success; after a refusal the texts stay for correction and the
  // chosen sizes keep their earlier values.
  if (ParseResizeSize(WidthFld->Text(), HeightFld->Text(), ChosenWidth, ChosenHeight)) {
    SetModalResult(ui::mrOk);
  } else {
    ui::MessageBox("Invalid width and/or height value.");
  }
}

}  // namespace editor
