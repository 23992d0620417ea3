/*
 * Puts three slide-show settings on one page when the dialog is activated and writes them back on
 * OK. The form's tag carries the outcome to the caller, 1 after OK and 0 after Cancel, and is set
 * before Close.
 */
#include "editor/slide_show_options.h"

#include "editor/shared/help.h"
#include "editor/slide_show.h"
#include "platform/base/strings.h"

namespace editor {

// The settings are kept by reference, so they must outlive the dialog.
TSlideShowOptions_F::TSlideShowOptions_F(const TSettingsFile& settings, QWidget* owner)
    : ui::Form(owner), settings_(settings) {
  SetCaption("Slide Show Options");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetClientWidth(385);
  SetClientHeight(260);
  PageControl1 = new ui::PageControl(this);
  PageControl1->setGeometry(8, 8, 369, 206);
  General = std::make_unique<TSlideOptionsPage>(PageControl1->AddPage("General"));
  ok_B = new ui::Button(this, "&OK");
  ok_B->setObjectName("ok_B");
  ok_B->setGeometry(126, 224, 75, 25);
  Cancel_B = new ui::Button(this, "&Cancel");
  Cancel_B->setObjectName("Cancel_B");
  Cancel_B->setGeometry(212, 224, 75, 25);
  Help_B = new ui::Button(this, "&Help");
  Help_B->setObjectName("Help_B");
  Help_B->setGeometry(298, 224, 75, 25);
  OnActivate = [this](ui::Form*) { FormActivate(); };
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  Help_B->OnClick = [this](ui::Button*) { Help_BClick(); };
}

// The defaults "5", "T" and "T" give five seconds and two ticked boxes. A box is ticked for
// exactly "T", so a stored "t" or "1" leaves it clear.
void TSlideShowOptions_F::FormActivate() {
  General->SlideTimer_L->SetValue(base::StrToInt(settings_.Read(kSlideShowSection, "Timer", "5")));
  General->SpaceBarAdvice_Check->SetChecked(
      settings_.Read(kSlideShowSection, "SPACEBARADVICE", "T") == "T");
  General->DisplayCaption_Check->SetChecked(
      settings_.Read(kSlideShowSection, "DisplayCaption", "T") == "T");
  General->SlideTimer_L->setFocus();
}

// The tag and Close follow the three writes, so a write that throws neither reports OK nor closes
// the dialog.
void TSlideShowOptions_F::ok_BClick() {
  settings_.Write(kSlideShowSection, "SPACEBARADVICE",
                  General->SpaceBarAdvice_Check->Checked() ? "T" : "F");
  settings_.Write(kSlideShowSection, "Timer", base::IntToStr(General->SlideTimer_L->Value()));
  settings_.Write(kSlideShowSection, "DisplayCaption",
                  General->DisplayCaption_Check->Checked() ? "T" : "F");
  SetTag(1);
  Close();
}

void TSlideShowOptions_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

void TSlideShowOptions_F::Help_BClick() { ShowHelpContext(100); }

}  // namespace editor
