/*
 * Runs the album dialog, where one page edits the name, menu position, path and categories and
 * another sets or clears the password. The outcome is left in the form's tag: 1 after an accepted
 * OK, otherwise 0. Category and password changes act on the album file at once, so Cancel does not
 * take them back. Their handlers check AlbumLocated, then call OpenOwnAlbum so that Slot1 holds
 * the album named in the path box. Category changes end in LoadCatagories, which rereads the list
 * from the file.
 */
#include "editor/album_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/album_maintenance.h"
#include "editor/album_schema.h"
#include "editor/group_entries.h"
#include "editor/item_dialogs.h"
#include "editor/name_dialogs.h"
#include "editor/program_database.h"
#include "editor/shared/help.h"
#include "editor/shared/ui_procedures.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "storage/crypto/cipher_bytes.h"

namespace editor {

namespace {

// Holds a password for a scope and wipes it at the end.
struct WipedText {
  std::string text;
  ~WipedText() { storage::WipeString(text); }
};

// Every row whose CATEGORY equals `from` ignoring case gets `to`; the walk
// runs in record order, where a changed key does not move the row.
void RenameCategoryRows(engine::TSoloTable& t, const std::string& from, const std::string& to) {
  try {
    t.SetIndexName("");
    data::TField& category = t.FieldByName("CATEGORY");
    for (t.First(); !t.Eof(); t.Next()) {
      // Rows without a category are left alone. Since case is ignored, rows holding "beach" and
      // "Beach" both get the new name.
      if (category.IsNull() || !base::SameText(category.AsString(), from)) continue;
      t.Edit();
      t.SetFieldValues("CATEGORY", to);
      t.Post();
    }
  } catch (...) {
    // Rows posted before the failure keep the new name; the walk just ends here and the caller
    // goes on.
    CancelPending(t);
  }
}

// Puts back the index that RenameCategoryRows switched off and rebuilds the table's indexes after
// the bulk change. Exceptions stop here so that a failure on one table does not keep the caller
// from restoring the other.
void RestoreIndex(engine::TSoloTable& t, const char* index) {
  try {
    t.SetIndexName(index);
    t.RebuildAllIndexes();
  } catch (...) {
  }
}

}  // namespace

TAlbum_F::TAlbum_F(QWidget* owner, TAlbumSlots& album_slots, TAlbumPrompts& prompts)
    : ui::Form(owner),
      NewCategory(std::make_unique<TNewAlbumCategory_F>(this, prompts)),
      slots_(album_slots),
      prompts_(prompts) {
  SetDialogLook(*this, "Album", 362, 352);

  auto* layout = new QVBoxLayout(this);
  PageControl1 = new ui::PageControl(this);
  layout->addWidget(PageControl1, 1);
  QWidget* general = PageControl1->AddPage("General");
  auto* form = new QFormLayout(general);
  Name_T = new ui::Edit(general);
  Name_T->SetMaxLength(50);
  form->addRow("Name :", Name_T);
  Index_L = new ui::SpinEdit(general);
  form->addRow("Position :", Index_L);
  Section_L = new ui::ComboBox(general);
  form->addRow("Menu :", Section_L);
  Path_T = AddPathRow(*form, general, "Album :", "Locate..", Locate_B);
  const TCategoryControls categories = AddCategoryRow(*form, general);
  Category_L = categories.List;
  BewCategory_B = categories.New;
  ModifyCategory_B = categories.Modify;
  DeleteCategory_B = categories.Delete;
  Description_Memo = AddNotesPage(*PageControl1);

  // The order in which pages are added decides their indexes. Help_BClick compares the active
  // index with kPasswordPage, so moving this page means changing that constant too.
  QWidget* password = PageControl1->AddPage("Password");
  auto* password_layout = new QVBoxLayout(password);
  Label8 = new ui::Label(
      password,
      "You can optionally set a password to restrict access to your album. Becuase the album will "
      "be fully encrypted it will not be possible to recover pictures if you forget your password. "
      "Setting and clearing passwords may take a few minutes to complete.");
  Label8->setWordWrap(true);
  password_layout->addWidget(Label8);
  auto* password_form = new QFormLayout;
  password1_T = new ui::Edit(password);
  password2_T = new ui::Edit(password);
  // Both boxes get the same length limit, so an overlong password is cut alike in each and the two
  // can still match.
  for (ui::Edit* e : {password1_T, password2_T}) {
    e->SetMaxLength(20);
    e->SetPasswordChar('#');
  }
  password_form->addRow("Password :", password1_T);
  password_form->addRow("Re-type Password :", password2_T);
  password_layout->addLayout(password_form);
  auto* password_buttons = new QHBoxLayout;
  SetPassword_B = new ui::Button(password, "Set Password");
  ClearPassword_B = new ui::Button(password, "Clear Password");
  password_buttons->addStretch(1);
  password_buttons->addWidget(SetPassword_B);
  password_buttons->addWidget(ClearPassword_B);
  password_layout->addLayout(password_buttons);
  password_layout->addStretch(1);

  ok_B = new ui::Button(this, "&OK");
  Cancel_B = new ui::Button(this, "&Cancel");
  Help_B = new ui::Button(this, "&Help");
  AddButtonRow(*layout, {ok_B, Cancel_B, Help_B});

  // Locate_BClick uses the open dialog while its button reads "Locate.." and the save dialog when
  // it reads "Create..".
  OpenDialog1.SetDefaultExt("alb");
  OpenDialog1.SetFileName("*.alb");
  OpenDialog1.SetFilter("Album|*.alb");
  OpenDialog1.SetOptions(ui::ofHideReadOnly | ui::ofCreatePrompt);
  SaveDialog1.SetDefaultExt("alb");
  SaveDialog1.SetFileName("NewAlbum");
  SaveDialog1.SetFilter("Album|*.alb");
  SaveDialog1.SetOptions(ui::ofHideReadOnly | ui::ofOverwritePrompt);

  Section_L->OnChange = [this](ui::ComboBox*) { Section_LChange(); };
  Locate_B->OnClick = [this](ui::Button*) { Locate_BClick(); };
  BewCategory_B->OnClick = [this](ui::Button*) { BewCategory_BClick(); };
  ModifyCategory_B->OnClick = [this](ui::Button*) { ModifyCategory_BClick(); };
  DeleteCategory_B->OnClick = [this](ui::Button*) { DeleteCategory_BClick(); };
  SetPassword_B->OnClick = [this](ui::Button*) { SetPassword_BClick(); };
  ClearPassword_B->OnClick = [this](ui::Button*) { ClearPassword_BClick(); };
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  Help_B->OnClick = [this](ui::Button*) { Help_BClick(); };
  OnActivate = [this](ui::Form*) { FormActivate(); };
}

TAlbum_F::~TAlbum_F() = default;

// Looks only at the path: after trimming it must name an existing file whose extension is .alb in
// any case, so "Trip.ALB" passes and "trip.db" does not. The file is not opened, so handlers that
// change the album still need OpenOwnAlbum.
bool TAlbum_F::AlbumLocated() const {
  const std::string path = base::Trim(Path_T->Text());
  return !path.empty() && base::FileExists(path) &&
         base::LowerCase(base::ExtractFileExt(path)) == ".alb";
}

// Resets the dialog each time it is activated. The tag goes back to 0 first, so closing the window
// without OK leaves the same outcome as Cancel.
void TAlbum_F::FormActivate() {
  SetTag(0);
  PageControl1->SetActivePageIndex(0);
  Name_T->setFocus();
  // The form's caption selects the mode and the button's caption then carries it: Locate_BClick
  // compares that text, so both strings must be changed together.
  Locate_B->SetCaption(Caption() == "New Album" ? "Create.." : "Locate..");
  if (!Name_T->Text().empty()) Name_T->SelectAll();
  Section_LChange();
  // Lets waiting events, such as painting, be handled before the album is opened for its
  // categories.
  ui::App().ProcessMessages();
  LoadCatagories();
}

void TAlbum_F::Section_LChange() {
  // With nothing selected the index is negative and the position stays as it was.
  if (Section_L->ItemIndex() >= 0) SetPositionFromEntry(*Index_L, Section_L->Text());
}

void TAlbum_F::Locate_BClick() {
  try {
    const std::string path = base::Trim(Path_T->Text());
    if (Locate_B->Caption() == "Locate..") {
      if (!path.empty()) OpenDialog1.SetInitialDir(base::ExtractFileDir(path));
      // The path box changes only when the chosen album really opened; a cancelled dialog or a
      // refused album leaves the old path.
      if (OpenDialog1.Execute(this) && slots_.AlbumOpen(OpenDialog1.FileName()))
        Path_T->SetText(OpenDialog1.FileName());
    } else if (SaveDialog1.Execute(this)) {
      const std::string chosen = SaveDialog1.FileName();
      TAlbumSlot& slot = slots_.Slot1;
      // The slot lets go of its current album before its database is pointed at the new file.
      slot.Close();
      try {
        slot.DB.SetDatabaseFileName(chosen);
        slot.DB.SetPassword("");
        CreateAlbumFile(chosen);
        slots_.AlbumOpen(chosen);
      } catch (...) {
      }
      Path_T->SetText(chosen);
    }
  } catch (...) {
  }
  // Also reached after a cancelled dialog or an exception, so the category list is reread for
  // whatever path the box now shows.
  LoadCatagories();
}

// Refills the category list from the album in the path box, borrowing Slot1 for the read and then
// reopening the album it held before. Without a usable path the list just stays empty.
void TAlbum_F::LoadCatagories() {
  Category_L->Clear();
  // The trimmed text is written back because AlbumOpen is later given the box's text as it stands.
  Path_T->SetText(base::Trim(Path_T->Text()));
  if (!AlbumLocated()) return;
  TAlbumSlot& slot = slots_.Slot1;
  // Has to be read before AlbumOpen below, which can change the file that Slot1 works on.
  const std::string old = slot.DB.DatabaseFileName();
  const auto back_to_old = [&] {
    try {
      if (!old.empty()) slots_.AlbumOpen(old);
    } catch (...) {
    }
  };
  bool opened = false;
  try {
    opened = slots_.AlbumOpen(Path_T->Text());
  } catch (...) {
  }
  // A refusal and an exception both end up here, and in either case the slot may have lost its
  // earlier album.
  if (!opened) {
    back_to_old();
    return;
  }
  try {
    engine::TSoloTable& t = slot.CategoryTable;
    // If reading fails partway, the categories added so far stay in the list.
    for (t.First(); !t.Eof(); t.Next()) Category_L->AddItem(t.FieldByName("CATEGORY").AsString());
  } catch (...) {
  }
  back_to_old();
}

// Shows the shared category dialog with name filled in and returns true when it was closed with
// tag 1. The dialog object is reused, so its text is set on each call, and callers fetch the typed
// result from NewCategory->Name() afterwards.
bool TAlbum_F::AskCategory(const std::string& name) {
  TNewAlbumCategory_F& dialog = *NewCategory;
  dialog.Name_T->SetText(name);
  CenterFormOver(dialog, *this);
  ui::App().ProcessMessages();
  dialog.ShowModal();
  ui::App().ProcessMessages();
  return dialog.Tag() == 1;
}

// Tells whether another category already has this name, ignoring case. except is the name being
// changed, or empty for a new category; it lets "beach" become "Beach" without clashing with
// itself.
bool TAlbum_F::CategoryTaken(const std::string& name, const std::string& except) {
  if (base::SameText(name, except)) return false;
  for (int i = 0; i < Category_L->Count(); ++i) {
    if (base::SameText(Category_L->Item(i), name)) return true;
  }
  // A category that pictures use without a CATEGORY row would merge too.
  try {
    // Looked up only for a rename, so a new category may take a name that pictures already use
    // without a row. Slot1 must hold the right album by then, which is why ModifyCategory_BClick
    // calls OpenOwnAlbum before this check.
    return !except.empty() && slots_.Slot1.IsOpen() &&
           slots_.Slot1.ThumbTable.Locate("CATEGORY", name, data::loCaseInsensitive);
  } catch (...) {
    return false;
  }
}

// Opens the album in the path box and confirms that Slot1 really ended up on that file. Without
// the second test, an edit could land in a different album that the slot still holds. Exceptions
// count as a plain no.
bool TAlbum_F::OpenOwnAlbum() {
  try {
    return slots_.AlbumOpen(Path_T->Text()) &&
           base::SameFile(slots_.Slot1.DB.DatabaseFileName(), Path_T->Text());
  } catch (...) {
    return false;
  }
}

void TAlbum_F::BewCategory_BClick() {
  if (!AlbumLocated()) {
    Info("Please locate album file before creating categories");
    return;
  }
  if (!AskCategory("")) return;
  const std::string name = NewCategory->Name();
  // This check can come before OpenOwnAlbum because, with an empty except, it looks only at the
  // list on screen.
  if (CategoryTaken(name, "")) {
    prompts_.Message(TAlbumPrompts::Box::Plain, "Category already exists.");
    return;
  }
  if (!OpenOwnAlbum()) return;
  try {
    AppendRow(slots_.Slot1.CategoryTable, {{"CATEGORY", name}});
  } catch (...) {
  }
  // Runs whether or not the row was added, so the list shows what the file holds rather than what
  // was typed.
  LoadCatagories();
}

void TAlbum_F::ModifyCategory_BClick() {
  if (!CategoryChosen(*Category_L, prompts_, "modify")) return;
  if (!AlbumLocated()) return Info("Please locate album file before creating categories");
  const std::string old_name = Category_L->Item(Category_L->ItemIndex());
  if (!AskCategory(old_name)) return;
  const std::string name = NewCategory->Name();
  // Starts the slow part. Each way out below calls SetBusyCursor(true) first, and a new return has
  // to do the same.
  SetBusyCursor(false);
  if (!OpenOwnAlbum()) return SetBusyCursor(true);
  // Two categories of one name would merge their pictures, and a pair of
  // category and file name could then name two pictures.
  if (CategoryTaken(name, old_name)) {
    SetBusyCursor(true);
    prompts_.Message(TAlbumPrompts::Box::Plain, "Category already exists.");
    return;
  }
  TAlbumSlot& slot = slots_.Slot1;
  // The category's name is stored both in its own row and on each of its pictures, so both tables
  // must be changed for the pictures to stay in the category.
  RenameCategoryRows(slot.CategoryTable, old_name, name);
  RenameCategoryRows(slot.ThumbTable, old_name, name);
  RestoreIndex(slot.ThumbTable, "FNAMECAT");
  RestoreIndex(slot.CategoryTable, "CATEGORY");
  LoadCatagories();
  SetBusyCursor(true);
}

void TAlbum_F::DeleteCategory_BClick() {
  if (!CategoryChosen(*Category_L, prompts_, "delete")) return;
  if (!AlbumLocated()) return Info("Please locate album file before deleting categories");
  const std::string name = Category_L->Item(Category_L->ItemIndex());
  if (!ConfirmCategoryDelete(name)) return;
  SetBusyCursor(false);
  if (!OpenOwnAlbum()) return SetBusyCursor(true);
  TAlbumSlot& slot = slots_.Slot1;
  try {
    // A category is deleted only when no picture uses it; otherwise its pictures would name a
    // category that has no row.
    if (slot.ThumbTable.Locate("CATEGORY", name, data::loCaseInsensitive)) {
      slot.Close();
      SetBusyCursor(true);
      Info(
          "Could not delete category, please move/delete all pictures in this category before "
          "deleting category.");
      return;
    }
    // Locate also moves the table to the row it finds, and that current row is what Delete
    // removes. If there is no such row, nothing is deleted.
    if (slot.CategoryTable.Locate("CATEGORY", name, data::loCaseInsensitive))
      slot.CategoryTable.Delete();
  } catch (...) {
  }
  LoadCatagories();
  SetBusyCursor(true);
}

// Re-encrypts the album open in Slot1 and returns whether that worked, with an exception counting
// as failure. Callers run OpenOwnAlbum first, as this method does not check which album the slot
// holds.
bool TAlbum_F::ChangeEncryption(const std::string& password) {
  engine::TSoloDatabase& db = slots_.Slot1.DB;
  const engine::TProgressEvent previous = db.OnProgress;
  db.OnProgress = [this](void*, double percent, engine::TSlProgressProcess, bool&) {
    // Progress is shown only strictly between 0 and 100: 42 gives a text, while 0 and 100 clear
    // it.
    if (OnProgressText) OnProgressText(percent > 0 && percent < 100 ? ProgressText(percent) : "");
  };
  bool changed = false;
  SetBusyCursor(false);
  try {
    changed = db.ChangeEncryption(password);
  } catch (...) {
  }
  // Put back after a failure too. The handler above captures this form, and the database belongs
  // to slots passed in from outside, so leaving it set could call into a form that is gone.
  db.OnProgress = previous;
  if (OnProgressText) OnProgressText("");
  SetBusyCursor(true);
  return changed;
}

void TAlbum_F::SetPassword_BClick() {
  // Trimmed and lower-cased before use, so " Sun1 " encrypts the album with "sun1". Both copies
  // are wiped on whichever return is taken.
  const WipedText first{base::LowerCase(base::Trim(password1_T->Text()))};
  const WipedText second{base::LowerCase(base::Trim(password2_T->Text()))};
  if (!AlbumLocated())
    return Info("Please create or locate album under the General Tab before setting passwords.");
  if (first.text != second.text) {
    password1_T->SetText("");
    password2_T->SetText("");
    password1_T->setFocus();
    return Info("Password does not match, please re-enter password.");
  }
  if (first.text.empty()) {
    password1_T->setFocus();
    return Info("Please enter a password.");
  }
  // If the slot is not on this album, the encryption is not attempted, and both cases share the
  // failure message below.
  const bool changed = OpenOwnAlbum() && ChangeEncryption(first.text);
  // The typed password is not kept on the screen once it has been used.
  password1_T->SetText("");
  password2_T->SetText("");
  if (!changed) return Info("A failure occurred, the album could not be encrypted.");
  // Stored only once the encryption has succeeded, so a failed attempt does not put a password in
  // the cache that the file does not have.
  slots_.AlbumPasswordCache.Add(AlbumKey(Path_T->Text()), first.text);
  Info("The Album has been successfully encrypted with your new password.");
}

void TAlbum_F::ClearPassword_BClick() {
  if (!AlbumLocated())
    return Info("Please create or locate album under the General Tab before clearing passwords.");
  // Needs nothing from the password boxes: the album only has to open before its encryption is
  // changed.
  if (OpenOwnAlbum() && ChangeEncryption("")) {
    Info("The Album has been successfully unencrypted, it can now be accessed without a password.");
  } else {
    Info("A failure occurred, the album could not be unencrypted.");
  }
}

// Checks the name and path and, if they pass, closes with tag 1. When either is refused the form
// stays open and the tag is not touched. Nothing is saved here; the entered values remain in the
// controls.
void TAlbum_F::ok_BClick() {
  if (!NameAndPathAccepted(*Name_T, *Path_T, *PageControl1, prompts_,
                           "Name must be completed before saving.",
                           "Album path is invalid, please select an album using the locate button.",
                           base::FileExists, PathLimit)) {
    return;
  }
  // Set before Close, so that code reacting to the closing already finds the outcome.
  SetTag(1);
  Close();
}

void TAlbum_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

void TAlbum_F::Help_BClick() {
  ShowHelpContext(PageControl1->ActivePageIndex() == kPasswordPage ? 105 : 106);
}

}  // namespace editor
