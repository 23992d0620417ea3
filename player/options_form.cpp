/*
 * Builds the options dialog in code and moves values between its controls and the options object
 * given to the constructor. Activation fills the controls from that object; OK collects them into
 * a new value, sends its text to Save or SavePlayerOptions, and only then changes the object. The
 * tag tells how the dialog was closed: 1 after OK, 0 after Cancel.
 */
#include "player/options_form.h"

#include "platform/ui/font.h"

namespace player {

namespace {

constexpr const char* kMakerAddress = "https://tarvel.example.org/";

// Puts a key's name in bold at the left and its meaning beside it, both at the same height on the
// page.
void KeyLine(QWidget* page, int top, const std::string& key, const std::string& text) {
  auto* k = new ui::Label(page, key);
  k->setGeometry(16, top, 120, 16);
  k->setFont(ui::MakeFont("Arial", -11, ui::fsBold));
  (new ui::Label(page, text))->setGeometry(140, top, 220, 16);
}

}  // namespace

TSlideShowOptions_F::TSlideShowOptions_F(TPlayerOptions& options) : options_(options) {
  SetCaption("Tarvel Slide Show Options");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetPosition(ui::poDesktopCenter);
  SetClientWidth(385);
  SetClientHeight(379);

  PageControl1 = new ui::PageControl(this);
  PageControl1->setGeometry(8, 8, 369, 320);
  QWidget* general = PageControl1->AddPage("General");
  General = std::make_unique<editor::TSlideOptionsPage>(general);
  auto* sort = new ui::Label(general, "Sort :");
  // The shared options page reports in next_top where its own controls end, and the sort row is
  // placed from there.
  sort->setGeometry(16, General->next_top + 4, 40, 16);
  ImageSort_L = new ui::ComboBox(general);
  ImageSort_L->setObjectName("ImageSort_L");
  ImageSort_L->setGeometry(60, General->next_top, 220, 22);
  // The position in this list is the number stored as the sort order (0 caption, 1 file name, 2
  // date), so changing the order of the entries would change the meaning of options already saved.
  for (const char* item :
       {"Sort images by Caption", "Sort images by fileName", "Sort images by creation date"})
    ImageSort_L->AddItem(item);

  QWidget* keys = PageControl1->AddPage("Function Keys");
  auto* about = new ui::Label(
      keys, std::string("This slide show has been produced using the Tarvel Photo Album. For more "
                        "information about this software please visit ") +
                kMakerAddress);
  about->setWordWrap(true);
  about->setGeometry(16, 12, 330, 64);
  KeyLine(keys, 90, "Esc Key :", "Exit Slide Show Program");
  KeyLine(keys, 114, "Space Bar :", "Start or suspend timer");
  KeyLine(keys, 138, "Arrow Keys :", "select previous or next picture");
  KeyLine(keys, 162, "PgUp / PgDn Keys :", "Jump ten pictures");
  KeyLine(keys, 186, "F1 Key :", "View / Set Options");

  ok_B = new ui::Button(this, "&OK");
  ok_B->setObjectName("ok_B");
  ok_B->setGeometry(212, 340, 75, 25);
  Cancel_B = new ui::Button(this, "&Cancel");
  Cancel_B->setObjectName("Cancel_B");
  Cancel_B->setGeometry(298, 340, 75, 25);

  OnActivate = [this](ui::Form*) { FormActivate(); };
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
}

// Runs at each activation, so edits left behind by Cancel are replaced with the current options
// when the dialog is shown again.
void TSlideShowOptions_F::FormActivate() {
  PageControl1->SetActivePageIndex(0);
  General->SlideTimer_L->SetValue(options_.SlideSeconds);
  General->SpaceBarAdvice_Check->SetChecked(options_.ShowAdvice);
  General->DisplayCaption_Check->SetChecked(options_.ShowCaption);
  // A stored order without an entry, such as 7 with three entries, selects nothing; OK then saves
  // it as -1.
  const bool listed = options_.SortOrder >= 0 && options_.SortOrder < ImageSort_L->Count();
  ImageSort_L->SetItemIndex(listed ? options_.SortOrder : -1);
  General->SlideTimer_L->setFocus();
}

void TSlideShowOptions_F::ok_BClick() {
  TPlayerOptions chosen;
  chosen.ShowAdvice = General->SpaceBarAdvice_Check->Checked();
  chosen.SlideSeconds = General->SlideTimer_L->Value();
  chosen.ShowCaption = General->DisplayCaption_Check->Checked();
  chosen.SortOrder = ImageSort_L->ItemIndex();
  // The choices are gathered in a separate object, so options_ still holds the old values if
  // formatting or saving raises.
  const std::string text = FormatPlayerOptions(chosen);
  if (Save) {
    Save(text);
  } else {
    SavePlayerOptions(text);
  }
  // Reached only when the save did not raise; otherwise the tag and the open dialog also stay as
  // they were.
  options_ = chosen;
  SetTag(1);
  Close();
}

void TSlideShowOptions_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

}  // namespace player
