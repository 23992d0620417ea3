/*
 * Collects an album and a destination file for a slide show executable; nothing is written here.
 * Clear and AddAlbum fill the list before the form is shown, and after an OK the choice is read
 * from ChosenLocation and Destination_T.
 */
#include "editor/create_slide_exe.h"

#include "editor/shared/app_paths.h"
#include "editor/shared/ui_procedures.h"
#include "platform/base/strings.h"

namespace editor {

TCreateSlideExe_F::TCreateSlideExe_F(QWidget* owner) : ui::Form(owner) {
  SetCaption("Create Slide Show Executable");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetClientWidth(400);
  SetClientHeight(170);
  auto* text =
      new ui::Label(this,
                    "Please select album that you want to create into an executable. You "
                    "may need to create a new album with picturess if none already exists.");
  text->setWordWrap(true);
  text->setGeometry(12, 8, 376, 48);
  (new ui::Label(this, "Album :"))->setGeometry(12, 68, 80, 16);
  Album_L = new ui::ComboBox(this);
  Album_L->setObjectName("Album_L");
  Album_L->setGeometry(96, 64, 292, 22);
  (new ui::Label(this, "Destination :"))->setGeometry(12, 100, 80, 16);
  Destination_T = new ui::Edit(this);
  Destination_T->setObjectName("Destination_T");
  Destination_T->setGeometry(96, 96, 262, 22);
  Locate_B = new ui::Button(this, "..");
  Locate_B->setObjectName("Locate_B");
  Locate_B->setGeometry(362, 96, 26, 22);
  ok_B = new ui::Button(this, "&OK");
  ok_B->setObjectName("ok_B");
  ok_B->setGeometry(228, 134, 75, 25);
  Cancel_B = new ui::Button(this, "&Cancel");
  Cancel_B->setObjectName("Cancel_B");
  Cancel_B->setGeometry(313, 134, 75, 25);

  Locate_B->OnClick = [this](ui::Button*) { Locate_BClick(); };
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
}

// The list and Locations are emptied together, because the item data of the list are indexes into
// Locations.
void TCreateSlideExe_F::Clear() {
  Album_L->Clear();
  Locations.clear();
  Destination_T->SetText("");
}

void TCreateSlideExe_F::AddAlbum(const std::string& caption, const std::string& location) {
  // The size before the push is the index the new location is about to get: 0 for the first album,
  // 1 for the second. Pushing first would shift every index by one.
  Album_L->AddItem(" " + caption, static_cast<int64_t>(Locations.size()));
  Locations.push_back(location);
}

std::string TCreateSlideExe_F::ChosenLocation() const {
  const int index = Album_L->ItemIndex();
  if (index < 0) return "";
  const int64_t at = Album_L->ItemData(index);
  // The lookup goes through the item data, not the row, so it does not depend on the order of the
  // rows. An index outside Locations gives an empty string instead of a read past the end.
  return at >= 0 && static_cast<size_t>(at) < Locations.size() ? Locations[static_cast<size_t>(at)]
                                                               : "";
}

void TCreateSlideExe_F::Locate_BClick() {
  SaveDialog1.SetFileName("slideshow.exe");
  SaveDialog1.SetTitle("slideshow destination");
  SaveDialog1.SetInitialDir(AppPath());
  SaveDialog1.SetFilter("Slideshow|*.exe");
  SaveDialog1.SetDefaultExt("exe");
  // The overwrite question comes when the show is written, for typed names too.
  SaveDialog1.SetOptions(ui::ofHideReadOnly);
  // A cancelled file dialog keeps the destination that was there before.
  if (SaveDialog1.Execute(this)) Destination_T->SetText(SaveDialog1.FileName());
}

void TCreateSlideExe_F::ok_BClick() {
  // Blanks alone count as no destination. The trim serves the test only: Destination_T keeps its
  // text as typed.
  if (base::Trim(Destination_T->Text()).empty()) {
    ShowInfo("Please select destination.");
    return;
  }
  SetTag(1);
  Close();
}

void TCreateSlideExe_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

}  // namespace editor
