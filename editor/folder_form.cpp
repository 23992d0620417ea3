/*
 * Edits an attached folder's entry and manages its sub-folders as categories. Path_T is the shared
 * state: the category list is read from it, and each category action builds its target from it.
 * After a successful change on disk the list is read again, so it shows what the folder really
 * holds. Name and path checks wait until OK, and messages go through prompts_.
 */
#include "editor/folder_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "editor/category_names.h"
#include "editor/group_entries.h"
#include "editor/item_dialogs.h"
#include "editor/locate_folder.h"
#include "editor/name_dialogs.h"
#include "editor/shared/help.h"
#include "editor/shared/ui_procedures.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/input_events.h"

namespace editor {

namespace {

constexpr char kBackspace = '\b';

// Removes the folder only when it is an empty folder: never a file, never
// what a link points to.
bool RemoveEmptyFolder(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link to a folder is reported as a link and refused
  // here.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) return false;
  // remove deletes a directory only when it is empty; with content it fails and sets the error. It
  // also returns false when nothing was there to remove.
  return std::filesystem::remove(path, error) && !error;
}

}  // namespace

TFolder_F::TFolder_F(QWidget* owner, TAlbumPrompts& prompts)
    : ui::Form(owner),
      LocateFolder(std::make_unique<TLocateFolder_F>(this, prompts)),
      NewCategory(std::make_unique<TNewFolderCategory_F>(this, prompts)),
      prompts_(prompts) {
  SetDialogLook(*this, "Folder", 362, 351);

  auto* layout = new QVBoxLayout(this);
  PageControl1 = new ui::PageControl(this);
  layout->addWidget(PageControl1, 1);
  QWidget* general = PageControl1->AddPage("General");
  auto* form = new QFormLayout(general);
  Section_L = new ui::ComboBox(general);
  form->addRow("Menu :", Section_L);
  Name_T = new ui::Edit(general);
  Name_T->SetMaxLength(50);
  form->addRow("Name :", Name_T);
  Index_L = new ui::SpinEdit(general);
  form->addRow("Position :", Index_L);
  Path_T = AddPathRow(*form, general, "Folder :", "select..", Locate_B);
  const TCategoryControls categories = AddCategoryRow(*form, general);
  Category_L = categories.List;
  BewCategory_B = categories.New;
  ModifyCategory_B = categories.Modify;
  DeleteCategory_B = categories.Delete;
  Description_Memo = AddNotesPage(*PageControl1);

  ok_B = new ui::Button(this, "&OK");
  Cancel_B = new ui::Button(this, "&Cancel");
  Help_B = new ui::Button(this, "&Help");
  AddButtonRow(*layout, {ok_B, Cancel_B, Help_B});

  Section_L->OnChange = [this](ui::ComboBox*) { Section_LChange(); };
  Path_T->OnChange = [this](ui::Edit*) { Path_TChange(); };
  ui::Events(Path_T).OnKeyPress = [this](QWidget*, char& key) { Path_TKeyPress(key); };
  Locate_B->OnClick = [this](ui::Button*) { Locate_BClick(); };
  BewCategory_B->OnClick = [this](ui::Button*) { BewCategory_BClick(); };
  ModifyCategory_B->OnClick = [this](ui::Button*) { ModifyCategory_BClick(); };
  DeleteCategory_B->OnClick = [this](ui::Button*) { DeleteCategory_BClick(); };
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  Help_B->OnClick = [this](ui::Button*) { Help_BClick(); };
  OnActivate = [this](ui::Form*) { FormActivate(); };
  OnClose = [this](ui::Form*, ui::CloseAction&) { FormClose(); };
}

// Defined here because the header only forward-declares the two dialog classes, and unique_ptr
// needs their full types to delete them.
TFolder_F::~TFolder_F() = default;

void TFolder_F::Info(const std::string& text) { prompts_.Message(TAlbumPrompts::Box::Info, text); }

// Lets a category name be appended directly: "/photos" becomes "/photos/", and with "cats" the
// target is "/photos/cats".
std::string TFolder_F::FolderPrefix() const { return base::IncludeTrailingSlash(Path_T->Text()); }

bool TFolder_F::FolderLocated() const {
  const std::string path = base::Trim(Path_T->Text());
  return !path.empty() && base::DirectoryExists(path);
}

// The position and the category list are derived from the group and the path, so those fields must
// be filled before the form is shown.
void TFolder_F::FormActivate() {
  SetTag(0);
  PageControl1->SetActivePageIndex(0);
  if (!Name_T->Text().empty()) Name_T->SelectAll();
  Section_LChange();
  LoadCatagories();
  Name_T->setFocus();
}

// The text of a group entry carries its highest position, and maybe the item's own, after the
// caption. With no group chosen the spin keeps its range and value.
void TFolder_F::Section_LChange() {
  if (Section_L->ItemIndex() >= 0) SetPositionFromEntry(*Index_L, Section_L->Text());
}

// Emptied first, so a path that is missing or cannot be listed shows no categories instead of
// those of the previous folder.
void TFolder_F::LoadCatagories() {
  Category_L->Clear();
  if (!FolderLocated()) return;
  try {
    for (const base::DirEntry& entry : base::ListDirectory(base::Trim(Path_T->Text()))) {
      // Direct sub-folders only: files are left out, and so is a folder named "...".
      if (entry.is_directory && entry.name != "...") Category_L->AddItem(entry.name);
    }
  } catch (...) {
  }
}

void TFolder_F::Path_TChange() { LoadCatagories(); }

// A zeroed key never reaches the field, so typing cannot add to the path.
void TFolder_F::Path_TKeyPress(char& key) {
  if (key != kBackspace) key = 0;
}

void TFolder_F::Locate_BClick() {
  TLocateFolder_F& locate = *LocateFolder;
  try {
    // Starts the dialog at the current folder. This is a convenience only: if it fails, the dialog
    // still opens.
    if (FolderLocated()) locate.DriveView->SetSelectedPath(base::Trim(Path_T->Text()));
  } catch (...) {
  }
  try {
    CenterFormOver(locate, *this);
    ui::App().ProcessMessages();
    locate.ShowModal();
    // Any Tag but 1 means no choice was made, and the path stays as it is.
    if (locate.Tag() != 1) return;
    std::string chosen = base::Trim(locate.ChosenFolder());
    // "/" stays: without its slash the root would be no path at all.
    if (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
    Path_T->SetText(chosen);
  } catch (...) {
  }
}

// Shared by New, which passes an empty name, and Modify, which passes the old one. The result is
// true only for an OK with a usable name; chosen is filled even after a cancel, so callers use it
// only after true.
bool TFolder_F::AskCategory(const std::string& name, std::string& chosen) {
  TNewFolderCategory_F& dialog = *NewCategory;
  dialog.Name_T->SetText(name);
  CenterFormOver(dialog, *this);
  ui::App().ProcessMessages();
  dialog.ShowModal();
  ui::App().ProcessMessages();
  // The name is read before the field is emptied. Emptying happens on every way out, so no text is
  // left over for the next use.
  chosen = dialog.Name();
  dialog.Name_T->SetText("");
  if (dialog.Tag() != 1) return false;
  // Callers append the name to the folder path, so the check has to come before any path is built.
  if (IsSinglePathComponent(chosen)) return true;
  Info(kInvalidName);
  return false;
}

void TFolder_F::BewCategory_BClick() {
  if (!FolderLocated()) {
    Info("Please select a valid folder before creating categories");
    return;
  }
  std::string name;
  if (!AskCategory("", name)) return;
  const std::string folder = FolderPrefix() + name;
  // A failed creation is reported and the list is not read again.
  if (!base::CreateDir(folder)) {
    Info("Cannot create " + folder + ".");
    return;
  }
  LoadCatagories();
}

void TFolder_F::ModifyCategory_BClick() {
  // Has to come first, because the item index is used below without a check of its own.
  if (!CategoryChosen(*Category_L, prompts_, "modify")) return;
  // Taken before AskCategory, which lets events run: the rename applies to the category that was
  // chosen when the button was pressed.
  const std::string old_name = Category_L->Item(Category_L->ItemIndex());
  std::string name;
  if (!AskCategory(old_name, name)) return;
  const std::string folder = FolderPrefix() + old_name;
  // Never onto a folder that exists: the two categories would merge.
  if (!base::RenameFileNoReplace(folder, FolderPrefix() + name)) {
    Info("Cannot rename " + folder + ".");
    return;
  }
  LoadCatagories();
}

void TFolder_F::DeleteCategory_BClick() {
  if (!CategoryChosen(*Category_L, prompts_, "delete")) return;
  const std::string name = Category_L->Item(Category_L->ItemIndex());
  // Asked before the disk is touched; a refusal changes nothing.
  if (!ConfirmCategoryDelete(name)) return;
  // A category that still holds pictures fails here, which is why the message asks to move or
  // delete them first.
  if (!RemoveEmptyFolder(FolderPrefix() + name)) {
    Info(
        "Could not delete category, please move/delete all pictures in this category before "
        "deleting category.");
    return;
  }
  LoadCatagories();
}

void TFolder_F::ok_BClick() {
  // A refused name or path leaves the form open with its Tag still 0. DirectoryExists is passed in
  // as the path test and PathLimit as the longest path allowed.
  if (!NameAndPathAccepted(
          *Name_T, *Path_T, *PageControl1, prompts_, "Please complete Name before saving.",
          "Folder path is invalid, please select a folder that contains your pictures.",
          base::DirectoryExists, PathLimit)) {
    return;
  }
  SetTag(1);
  Close();
}

void TFolder_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

// Runs after OK as well, so the categories cannot be read from the list once the form has closed;
// the next activation fills it again.
void TFolder_F::FormClose() { Category_L->Clear(); }

void TFolder_F::Help_BClick() { ShowHelpContext(107); }

}  // namespace editor
