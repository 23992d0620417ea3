/*
 * Lets the user choose pictures from a disk folder, an album or an attached folder and hands them
 * to the copy dialog as one transfer request. Fill loads the navigation list into both item lists;
 * choosing an item rebuilds its category list through SetCategories, and for the source that leads
 * on to SourceCategory_LChange, which rebuilds the picture list. Lists and their vectors match by
 * index, so both must change together. Slot1 and the cursor of MenuItemsTable are shared by source
 * and destination, so methods position them anew before reading. ok_BClick gathers the selection
 * and runs FileCopy.
 */
#include "editor/insert_pictures.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/album_schema.h"
#include "editor/shared/general_procedures.h"
#include "editor/shared/ui_procedures.h"
#include "imaging/graphic_registry.h"
#include "platform/base/fs.h"
#include "platform/base/stream.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

namespace editor {

namespace {

constexpr char kFallbackMask[] = "*.bmp;*.jpg;*.jpeg;*.tga;*.dcx;*.pcc;*.pcx;*.tiff;*.tif;*.ico;*.wmf;*.emf";
constexpr char kSection[] = "INSERTPICTURE";
// A category is stored in CATEGORY s20.
constexpr size_t kCategoryLength = 20;

// Lets waiting paint and focus events run before the caller goes on; without an application object
// there is nothing to pump and the call does nothing.
void ProcessMessages() {
  if (ui::Application::Exists()) ui::App().ProcessMessages();
}

// A null field reads as an empty text, which in this dialog means "no category", so null and empty
// categories are treated alike.
std::string Text(const base::Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }

// Sub-folders of a folder, "..." (an old system's alias of "..") left out.
std::vector<std::string> SubFolders(const std::string& path) {
  std::vector<std::string> names;
  for (const base::DirEntry& e : base::ListDirectory(path))
    if (e.is_directory && e.name != "...") names.push_back(e.name);
  return names;
}

}  // namespace

// Asks the graphic registry first; an exception and an empty answer both lead to the fixed list,
// so the file list gets a usable mask either way.
std::string TInsertPictures_F::FileMask() {
  try {
    const std::string mask = imaging::GraphicFileMask();
    if (!mask.empty()) return mask;
  } catch (...) {
  }
  return kFallbackMask;
}

TInsertPictures_F::TInsertPictures_F(QWidget* owner, TProgramDatabase& db, TAlbumSlots& album_slots,
                                     TAlbumPrompts& prompts, const TSettingsFile& settings,
                                     const TThumbSettings& thumbs)
    : ui::Form(owner), db_(db), slots_(album_slots), settings_(settings), thumbs_(thumbs) {
  SetCaption("Add Pictures");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetClientWidth(454);
  SetClientHeight(447);
  SetFont(QFont("Arial"));
  auto* layout = new QVBoxLayout(this);

  PageControl1 = new ui::PageControl(this);
  layout->addWidget(PageControl1, 1);
  QWidget* files = PageControl1->AddPage("Directory Source");
  auto* fv = new QVBoxLayout(files);
  auto* drive_row = new QHBoxLayout;
  DriveView = new ui::DirTreeCombo(files);
  SpeedButton1 = new ui::SpeedButton(files, "Up One Level");
  SpeedButton1->setText("..");
  SpeedButton1->SetFlat(true);
  drive_row->addWidget(DriveView, 1);
  drive_row->addWidget(SpeedButton1);
  fv->addLayout(drive_row);
  FilelistView = new ui::FileListView(files);
  FilelistView->SetMultiSelect(true);
  FilelistView->SetMask(FileMask());
  DriveView->SetFileList(FilelistView);
  fv->addWidget(FilelistView, 1);
  auto* file_buttons = new QHBoxLayout;
  SelectAll_B = new ui::Button(files, "&Select All");
  ClearFileList_B = new ui::Button(files, "&Deselect All");
  file_buttons->addWidget(SelectAll_B);
  file_buttons->addWidget(ClearFileList_B);
  file_buttons->addStretch(1);
  fv->addLayout(file_buttons);

  QWidget* album = PageControl1->AddPage("Album Source");
  auto* av = new QGridLayout(album);
  SourceMenu_L = new ui::ComboBox(album);
  SourceCategory_L = new ui::ComboBox(album);
  av->addWidget(SourceMenu_L, 0, 0, 1, 2);
  av->addWidget(new QLabel("Category :", album), 1, 0);
  av->addWidget(SourceCategory_L, 1, 1);
  av->addWidget(new QLabel("Category\tFilename", album), 2, 0, 1, 2);
  AlbumItems_L = new ui::ListBox(album);
  AlbumItems_L->SetMultiSelect(true);
  // The tab stop lines up the second column of the rows, which AddAlbumRow builds as category,
  // tab, file name.
  AlbumItems_L->SetTabWidth(80);
  av->addWidget(AlbumItems_L, 3, 0, 1, 2);
  av->setRowStretch(3, 1);
  AlbumSelectAll_B = new ui::Button(album, "&Select All");
  AlbumClearSelectAll_B = new ui::Button(album, "&Deselect All");
  av->addWidget(AlbumSelectAll_B, 4, 0);
  av->addWidget(AlbumClearSelectAll_B, 4, 1);

  auto* lower = new QHBoxLayout;
  auto* destination = new QGroupBox(" Destination ", this);
  auto* dg = new QGridLayout(destination);
  DestinationMenu_L = new ui::ComboBox(destination);
  DestinationCategory_L = new ui::ComboBox(destination);
  NewCategory_B = new ui::Button(destination, "New");
  DeleteSourceCheck = new ui::CheckBox(destination, "Delete Source Pictures");
  DupCheck = new ui::CheckBox(destination, "Check for Duplicates");
  dg->addWidget(new QLabel("Menu :", destination), 0, 0);
  dg->addWidget(DestinationMenu_L, 0, 1, 1, 2);
  dg->addWidget(new QLabel("Category :", destination), 1, 0);
  dg->addWidget(DestinationCategory_L, 1, 1);
  dg->addWidget(NewCategory_B, 1, 2);
  dg->addWidget(DeleteSourceCheck, 2, 0, 1, 3);
  dg->addWidget(DupCheck, 3, 0, 1, 3);
  lower->addWidget(destination, 1);
  auto* thumb = new QGroupBox("Thumb ", this);
  auto* tv = new QVBoxLayout(thumb);
  ThumbImage = new imaging::TImageScrollBox(thumb);
  ThumbImage->setFixedSize(120, 105);
  ThumbImage->SetZoomMode(imaging::zmFullPage);
  ThumbImage->SetCentered(true);
  tv->addWidget(ThumbImage);
  lower->addWidget(thumb);
  layout->addLayout(lower);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_B = new ui::Button(this, "&Add");
  Cancel_B = new ui::Button(this, "&Close");
  Help_B = new ui::Button(this, "&Help");
  for (ui::Button* b : {ok_B, Cancel_B, Help_B}) buttons->addWidget(b);
  layout->addLayout(buttons);
  StatusBar = new ui::StatusBar(this);
  StatusBar->AddPanel(250);
  StatusBar->AddPanel(50);
  layout->addWidget(StatusBar);

  // Duplicates must exist before FileCopy, whose constructor takes a reference to it. The members
  // are declared in the same order, so FileCopy is also destroyed first.
  Duplicates = std::make_unique<TCheckDuplicateImage_F>(this);
  FileCopy = std::make_unique<TFileCopy_F>(this, slots_, db_, *Duplicates);
  NewFolderCategory = std::make_unique<TNewFolderCategory_F>(this, prompts);
  NewAlbumCategory = std::make_unique<TNewAlbumCategory_F>(this, prompts);

  OnActivate = [this](ui::Form*) { FormActivate(); };
  OnClose = [this](ui::Form*, ui::CloseAction&) { FormClose(); };
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  DestinationMenu_L->OnChange = [this](ui::ComboBox* s) { SetCategories(s); };
  SourceMenu_L->OnChange = [this](ui::ComboBox* s) { SetCategories(s); };
  SourceCategory_L->OnChange = [this](ui::ComboBox*) { SourceCategory_LChange(); };
  // The Qt signal reports selection changes made by code as well as by the user, so SetSelected
  // calls lead to AlbumItems_LClick too.
  AlbumItems_L->connect(AlbumItems_L, &QListWidget::itemSelectionChanged, this, [this] { AlbumItems_LClick(); });
  FilelistView->OnItemChange = [this](ui::FileListView*) { FilesSelectedCount(); };
  SelectAll_B->OnClick = [this](ui::Button*) { SelectAllFiles(true); };
  ClearFileList_B->OnClick = [this](ui::Button*) { SelectAllFiles(false); };
  AlbumSelectAll_B->OnClick = [this](ui::Button*) { SelectAllRows(true); };
  AlbumClearSelectAll_B->OnClick = [this](ui::Button*) { SelectAllRows(false); };
  NewCategory_B->OnClick = [this](ui::Button*) { NewCategory_BClick(); };
  SpeedButton1->OnClick = [this](ui::SpeedButton*) {
    try {
      FilelistView->Up();
      ThumbImage->Clear();
    } catch (...) {
    }
  };
  // Both pages share the preview and the status panel, so a page change recomputes them from the
  // selection of the page now shown.
  PageControl1->OnChange = [this](ui::PageControl*) {
    if (PageControl1->ActivePageIndex() == kDirectoryPage)
      FilesSelectedCount();
    else
      AlbumItems_LClick();
  };
}

TInsertPictures_F::~TInsertPictures_F() = default;

bool TInsertPictures_F::Fill(int page, TItemKey source, const std::string& source_category,
                             const std::vector<std::string>& picture_names, TItemKey destination,
                             const std::string& destination_category) {
  PageControl1->SetActivePageIndex(page);
  engine::TSoloTable& items = db_.MenuItemsTable;
  try {
    // An empty table gives the message; a table that cannot be read returns false without one.
    if (items.IsEmpty()) {
      ui::MessageBox("Please create new Album or Folders before adding pictures.");
      return false;
    }
  } catch (...) {
    return false;
  }
  MenuList_L.clear();
  DestinationMenu_L->Clear();
  SourceMenu_L->Clear();
  try {
    int group = -1;
    std::string group_caption;
    // The group caption is looked up only when SECTIONID changes from one row to the next. Rows in
    // group order need one lookup per group; another order would cost more lookups but give the
    // same texts.
    for (items.First(); !items.Eof(); items.Next()) {
      const TItemKey key{items.FieldByName("SECTIONID").AsInteger(), items.FieldByName("ITEMID").AsInteger()};
      if (key.Group != group) {
        group = key.Group;
        group_caption = db_.DatabaseGetSectionName(group);
      }
      const std::string text = " " + group_caption + " : " + Text(items.FieldValues("CAPTION"));
      // The key and both combo boxes grow in step, so an index in either box is also the index
      // into MenuList_L. ItemOf depends on this.
      MenuList_L.push_back(key);
      DestinationMenu_L->AddItem(text);
      SourceMenu_L->AddItem(text);
      if (key == destination) DestinationMenu_L->SetItemIndex(DestinationMenu_L->Count() - 1);
      if (key == source) SourceMenu_L->SetItemIndex(SourceMenu_L->Count() - 1);
    }
  } catch (...) {
  }
  // A key that is not in the table leaves its list without a choice; the first item then stands
  // in, so that the category lists below have an item to load from.
  for (ui::ComboBox* list : {DestinationMenu_L, SourceMenu_L})
    if (list->ItemIndex() < 0 && list->Count() > 0) list->SetItemIndex(0);
  // The category lists depend on the chosen items, so they can be filled only now, and the
  // category presets below search what these calls load.
  SetCategories(DestinationMenu_L);
  SetCategories(SourceMenu_L);
  // Names to preselect are compared as stored: letter case and outer blanks
  // are part of a category name.
  auto find = [](const std::vector<std::string>& names, size_t first, const std::string& name) {
    for (size_t i = first; i < names.size(); ++i)
      if (base::UpperCase(base::Trim(names[i])) == base::UpperCase(base::Trim(name))) return static_cast<int>(i);
    return -1;
  };
  if (!source_category.empty()) {
    // The search starts at 2 to pass over the empty names that stand for " All" and " None".
    if (const int at = find(SourceCategories, 2, source_category); at >= 0) {
      SourceCategory_L->SetItemIndex(at);
      // Reloads the pictures for the preset category now, because the names to preselect are
      // looked up in AlbumItems further down.
      SourceCategory_LChange();
    }
  }
  if (!destination_category.empty()) {
    // The search starts at 1, after the empty name of " None"; with no match the choice stays at "
    // None", set by SetCategories.
    if (const int at = find(DestinationCategories, 1, destination_category); at >= 0)
      DestinationCategory_L->SetItemIndex(at);
  }
  if (page == kAlbumPage && !picture_names.empty()) {
    // The same file name may occur in several categories, so the category must match as well. With
    // an empty source_category the list shows all pictures, yet only rows without a category are
    // selected.
    for (size_t i = 0; i < AlbumItems.size(); ++i) {
      const bool named = std::find(picture_names.begin(), picture_names.end(), AlbumItems[i].Name) !=
                         picture_names.end();
      if (named && AlbumItems[i].Folder == source_category) AlbumItems_L->SetSelected(static_cast<int>(i), true);
    }
  }
  return true;
}

void TInsertPictures_F::FormActivate() {
  // Only the stored text "T" checks a box. The defaults passed here switch the duplicate check on
  // and the deletion of sources off.
  DupCheck->SetChecked(settings_.Read(kSection, "DUPLICATECHECK", "T") == "T");
  DeleteSourceCheck->SetChecked(settings_.Read(kSection, "DELETESOURCECHECK", "F") == "T");
  try {
    FilelistView->Refresh();
  } catch (...) {
  }
  ProcessMessages();
  if (PageControl1->ActivePageIndex() == kDirectoryPage)
    FilelistView->setFocus();
  else
    SourceMenu_L->setFocus();
}

void TInsertPictures_F::FormClose() {
  settings_.Write(kSection, "DUPLICATECHECK", DupCheck->Checked() ? "T" : "F");
  settings_.Write(kSection, "DELETESOURCECHECK", DeleteSourceCheck->Checked() ? "T" : "F");
  SelectAllFiles(false);
  MenuList_L.clear();
  AlbumItems.clear();
  DestinationCategories.clear();
  SourceCategories.clear();
  for (ui::ComboBox* list : {DestinationMenu_L, DestinationCategory_L, SourceMenu_L, SourceCategory_L}) list->Clear();
  AlbumItems_L->Clear();
  ThumbImage->Clear();
  StatusBar->SetPanelText(0, "");
  StatusBar->SetPanelText(1, "");
}

void TInsertPictures_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

// Turns the choice in an item list into the item's type and location: the index gives the key in
// MenuList_L, and Locate moves the cursor of MenuItemsTable to its row. With no choice (index -1),
// an index past the keys or a row no longer found, it returns false and leaves item unchanged.
bool TInsertPictures_F::ItemOf(ui::ComboBox* list, TItem& item) {
  const int index = list->ItemIndex();
  if (index < 0 || static_cast<size_t>(index) >= MenuList_L.size()) return false;
  engine::TSoloTable& items = db_.MenuItemsTable;
  if (!items.Locate("SECTIONID;ITEMID",
                    base::Variant::Array({MenuList_L[index].Group, MenuList_L[index].Item}), 0))
    return false;
  item.Type = items.FieldByName("TYPE").AsInteger();
  item.Loc = Text(items.FieldValues("LOC"));
  return true;
}

// Adds the stored name to the vector and the text with a leading blank to the box, keeping both at
// the same index. The item list passed in decides which side receives it.
void TInsertPictures_F::AddCategory(ui::ComboBox* list, const std::string& name) {
  (list == DestinationMenu_L ? DestinationCategories : SourceCategories).push_back(name);
  (list == DestinationMenu_L ? DestinationCategory_L : SourceCategory_L)->AddItem(" " + name);
}

// Rebuilds the category list that belongs to the sender. The placeholders go in before the item is
// looked up, so an item that cannot be found or read still leaves a valid list to choose from.
void TInsertPictures_F::SetCategories(ui::ComboBox* sender) {
  SetBusyCursor(false);
  const bool destination = sender == DestinationMenu_L;
  try {
    if (destination) {
      DestinationCategory_L->Clear();
      // The empty name at index 0 pairs with " None", so ok_BClick can take the category by index
      // without a special case.
      DestinationCategories = {""};
      DestinationCategory_L->AddItem(" None");
    } else {
      AlbumItems_L->Clear();
      AlbumItems.clear();
      SourceCategory_L->Clear();
      // Two empty names pair with " All" and " None"; the first real category therefore lands at
      // index 2 in both the vector and the box.
      SourceCategories = {"", ""};
      SourceCategory_L->AddItem(" All");
      SourceCategory_L->AddItem(" None");
    }
    TItem item;
    if (ItemOf(sender, item)) {
      if (item.Type == kItemFolder) {
        FolderCategories(sender, item.Loc);
      } else if (item.Type == kItemAlbum) {
        LoadAlbumCategories(sender, item.Loc);
      }
      if (destination) {
        // The flag keeps the decision apart from the widget's own state: Qt reports a control as
        // not visible while its dialog is still hidden, as it may be during Fill.
        dup_check_shown_ = item.Type == kItemAlbum;
        DupCheck->setVisible(dup_check_shown_);
      }
    }
    if (destination) {
      DestinationCategory_L->SetItemIndex(0);
    } else {
      SourceCategory_L->SetItemIndex(0);
      // Called directly so that the picture list, emptied above, is filled for the new item under
      // " All".
      SourceCategory_LChange();
    }
  } catch (...) {
  }
  // Reached after an exception too, because the catch above swallows it; an early return in this
  // method would leave the cursor call without its counterpart.
  SetBusyCursor(true);
}

// An error while listing keeps the categories added so far, and the placeholders remain usable.
void TInsertPictures_F::FolderCategories(ui::ComboBox* list, const std::string& path) {
  try {
    for (const std::string& name : SubFolders(path)) AddCategory(list, name);
  } catch (...) {
  }
}

void TInsertPictures_F::LoadAlbumCategories(ui::ComboBox* list, const std::string& album) {
  try {
    // Slot1 serves the source and the destination lists in turn, so each reader opens its own
    // album first and must not count on what the last one left there.
    if (!slots_.AlbumOpen(album)) return;
    engine::TSoloTable& t = slots_.Slot1.CategoryTable;
    for (t.First(); !t.Eof(); t.Next()) AddCategory(list, Text(t.FieldValues("CATEGORY")));
  } catch (...) {
  }
}

// An empty result has three causes, told apart by the flags: all for index 0, none for index 1,
// and neither when nothing valid is chosen. Callers must look at the flags before they use the
// name.
std::string TInsertPictures_F::ChosenSourceCategory(bool& all, bool& none) const {
  const int index = SourceCategory_L->ItemIndex();
  all = index == 0;
  none = index == 1;
  if (index < 2 || static_cast<size_t>(index) >= SourceCategories.size()) return "";
  return SourceCategories[index];
}

void TInsertPictures_F::SourceCategory_LChange() {
  SetBusyCursor(false);
  AlbumItems_L->Clear();
  AlbumItems.clear();
  try {
    TItem item;
    if (ItemOf(SourceMenu_L, item)) {
      if (item.Type == kItemFolder)
        LoadAttachedFolderItems(item.Loc);
      else if (item.Type == kItemAlbum)
        LoadAlbumItems(item.Loc);
    }
  } catch (...) {
  }
  SetBusyCursor(true);
}

// Adds to the vector and the list box together, so row i of the box is AlbumItems[i]. Selection,
// preview and transfer go by that index.
void TInsertPictures_F::AddAlbumRow(const std::string& folder, const std::string& name) {
  AlbumItems.push_back({folder, name});
  AlbumItems_L->AddItem(" " + folder + "\t" + name);
}

void TInsertPictures_F::LoadAlbumItems(const std::string& album) {
  if (!slots_.AlbumOpen(album)) return;
  bool all = false, none = false;
  const std::string chosen = ChosenSourceCategory(all, none);
  // Neither placeholder nor name: nothing valid is chosen, or the stored category name is empty,
  // so no picture is listed.
  if (!all && !none && chosen.empty()) return;
  engine::TSoloTable& t = slots_.Slot1.ThumbTable;
  for (t.First(); !t.Eof(); t.Next()) {
    // The try is inside the loop so that a row that cannot be read is left out while the rest are
    // still listed.
    try {
      const std::string category = Text(t.FieldValues("CATEGORY"));
      // With "Trips" chosen, a picture stored under "TRIPS" is listed and one without a category
      // is not; " None" lists only the latter, " All" lists both.
      const bool listed = all || (none ? category.empty()
                                       : !category.empty() && base::UpperCase(category) == base::UpperCase(chosen));
      if (listed) AddAlbumRow(category, t.FieldByName("FILENAME").AsString());
    } catch (...) {
    }
  }
}

void TInsertPictures_F::LoadAttachedFolderItems(const std::string& path) {
  bool all = false, none = false;
  const std::string chosen = ChosenSourceCategory(all, none);
  // Files directly in the attached folder have no category, so they appear under " All" and "
  // None" with an empty folder name. For " None" the work ends there; sub-folders are the
  // categories.
  if (all || none) LoadAttachedFolderItemsSub(path, "");
  if (none) return;
  for (const std::string& name : SubFolders(path))
    if (all || base::UpperCase(name) == base::UpperCase(chosen))
      LoadAttachedFolderItemsSub(base::IncludeTrailingSlash(path) + name, name);
}

void TInsertPictures_F::LoadAttachedFolderItemsSub(const std::string& dir, const std::string& sub_folder) {
  // Goes one level deep only: folders inside a category folder are skipped, and so are files that
  // IsImageFile rejects.
  for (const base::DirEntry& e : base::ListDirectory(dir))
    if (!e.is_directory && IsImageFile(base::IncludeTrailingSlash(dir) + e.name)) AddAlbumRow(sub_folder, e.name);
}

// Runs a loader and turns any failure into an empty preview. Clearing may fail as well and is
// guarded too, so a damaged picture cannot throw out of a selection handler.
void TInsertPictures_F::Preview(const std::function<void()>& load) {
  try {
    load();
  } catch (...) {
    try {
      ThumbImage->Clear();
    } catch (...) {
    }
  }
}

// Counts the selected files, folders left out, and updates status text and preview to match. The
// path kept is that of the last file seen, which is the right one because it is used only when the
// count is 1.
int TInsertPictures_F::FilesSelectedCount() {
  int n = 0;
  std::string path;
  for (const ui::ExplorerEntry& e : FilelistView->SelectedEntries()) {
    if (e.is_folder) continue;
    ++n;
    path = e.path;
  }
  if (n == 1) {
    StatusBar->SetPanelText(0, "  1 picture selected");
    Preview([&] { ThumbImage->LoadFromFile(path, 0); });
  } else {
    StatusBar->SetPanelText(0, n == 0 ? "" : "  " + base::IntToStr(n) + " pictures selected");
    ThumbImage->Clear();
  }
  return n;
}

void TInsertPictures_F::AlbumItems_LClick() {
  ThumbImage->Clear();
  const int n = AlbumItems_L->SelCount();
  if (n != 1) {
    StatusBar->SetPanelText(0, n == 0 ? "" : "  " + base::IntToStr(n) + " pictures selected");
    return;
  }
  StatusBar->SetPanelText(0, "  1 picture selected");
  // In a multi-select list the current row need not be selected: with rows 2 and 5 selected, a
  // Ctrl-click on 5 deselects it but leaves it current. The loop then finds row 2, the one to
  // preview.
  int row = AlbumItems_L->ItemIndex();
  if (row < 0 || !AlbumItems_L->Selected(row)) {
    for (row = 0; row < AlbumItems_L->Count() && !AlbumItems_L->Selected(row); ++row) {
    }
  }
  if (row < 0 || static_cast<size_t>(row) >= AlbumItems.size()) return;
  const TTransferEntry entry = AlbumItems[row];
  Preview([&] {
    TItem item;
    if (!ItemOf(SourceMenu_L, item)) return;
    if (item.Type == kItemFolder) {
      // Location "/pics", folder "Trips" and name "a.jpg" give "/pics/Trips/a.jpg"; with an empty
      // folder the result is "/pics/a.jpg".
      ThumbImage->LoadFromFile(base::IncludeTrailingSlash(item.Loc) +
                                   (entry.Folder.empty() ? "" : entry.Folder + "/") + entry.Name,
                               0);
      return;
    }
    if (!slots_.AlbumOpen(item.Loc)) return;
    engine::TSoloTable& t = slots_.Slot1.ThumbTable;
    // The picture comes from a table field, not from a file, so the extension of its stored name
    // is what selects the format; without one there is no preview.
    const std::string ext = PictureExtension(entry.Name);
    if (ext.empty() ||
        !t.Locate("CATEGORY;FILENAME", base::Variant::Array({entry.Folder, entry.Name}), data::loCaseInsensitive))
      return;
    // The string serves as a byte container here; its bytes are copied unchanged into the stream
    // the loader reads.
    const std::string bytes = Text(t.FieldValues("PICTURE"));
    base::TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ThumbImage->LoadFromStreamByExtension(stream, ext, 0);
  });
}

// Folder entries are passed over, so their selection stays as it was. The count at the end
// refreshes the status even when the list is empty.
void TInsertPictures_F::SelectAllFiles(bool selected) {
  for (int i = 0; i < FilelistView->Count(); ++i)
    if (!FilelistView->Entry(i).is_folder) FilelistView->SetSelected(i, selected);
  FilesSelectedCount();
}

void TInsertPictures_F::SelectAllRows(bool selected) {
  for (int i = 0; i < AlbumItems_L->Count(); ++i) AlbumItems_L->SetSelected(i, selected);
  AlbumItems_LClick();
}

// Asks for a name, checks it, then creates a folder in an attached folder or a row in an album's
// category table. The destination list is rebuilt afterwards from what is really there, instead of
// adding the name by hand.
void TInsertPictures_F::NewCategory_BClick() {
  TItem item;
  std::string name;
  try {
    if (!ItemOf(DestinationMenu_L, item)) return;
    TNameInput_F& dialog = item.Type == kItemFolder ? static_cast<TNameInput_F&>(*NewFolderCategory)
                                                    : static_cast<TNameInput_F&>(*NewAlbumCategory);
    dialog.Name_T->SetText("");
    CenterFormOver(dialog, *this);
    ProcessMessages();
    dialog.ShowModal();
    ProcessMessages();
    // Any ending other than OK returns here, before the list is rebuilt, so the category chosen
    // earlier stays chosen.
    if (dialog.Tag() != 1) return;
    // Blanks are trimmed before the cut, so leading ones do not use up the 20 characters; a name
    // of 25 letters keeps its first 20. The limit holds for folders as well as albums.
    name = base::Trim(dialog.Name()).substr(0, kCategoryLength);
    // " None" stands for no category: a category of that name would be
    // taken for it.
    for (int i = 0; i < DestinationCategory_L->Count(); ++i) {
      // Both sides are trimmed and lowered: the entries carry a leading blank, so typing "trips"
      // matches " Trips".
      if (base::LowerCase(base::Trim(DestinationCategory_L->Item(i))) == base::LowerCase(name)) {
        ui::MessageBox("Category already exists.");
        return;
      }
    }
    // A category is one folder inside the attached folder.
    if (name.empty() || SafeFileNameComponent(name) != name) return;
    if (item.Type == kItemFolder) {
      const std::string path = base::IncludeTrailingSlash(item.Loc) + name;
      if (!base::CreateDir(path)) {
        ShowInfo("Cannot create " + path + ".");
        return;
      }
    } else {
      if (!slots_.AlbumOpen(item.Loc)) return;
      AppendRow(slots_.Slot1.CategoryTable, {{"CATEGORY", name}});
      // Flushed before the rebuild below, which opens the album again and reads its categories.
      slots_.Slot1.DB.Flush();
    }
  } catch (...) {
  }
  // Also reached after an exception. SetCategories resets the choice to " None", and the loop
  // moves it to the new name only if that name was really read back.
  SetCategories(DestinationMenu_L);
  for (size_t i = 1; i < DestinationCategories.size(); ++i) {
    if (DestinationCategories[i] == name) {
      DestinationCategory_L->SetItemIndex(static_cast<int>(i));
      break;
    }
  }
}

// Builds the whole request before anything is copied, so each missing choice can return without
// effect on the pictures.
void TInsertPictures_F::ok_BClick() {
  TTransferRequest r;
  const bool files = PageControl1->ActivePageIndex() == kDirectoryPage;
  if (files) {
    // A disk file travels with its full path as the name and an empty folder; album rows below
    // carry category and name separately.
    for (const ui::ExplorerEntry& e : FilelistView->SelectedEntries())
      if (!e.is_folder) r.Entries.push_back({"", e.path});
    if (r.Entries.empty()) {
      ShowInfo("No pictures have been selected!");
      Close();
      return;
    }
  } else {
    for (int i = 0; i < AlbumItems_L->Count() && static_cast<size_t>(i) < AlbumItems.size(); ++i)
      if (AlbumItems_L->Selected(i)) r.Entries.push_back(AlbumItems[i]);
    if (r.Entries.empty()) {
      ShowInfo("No pictures have been selected!");
      return;
    }
  }
  TItem destination;
  const int category = DestinationCategory_L->ItemIndex();
  if (!ItemOf(DestinationMenu_L, destination) || category < 0 ||
      static_cast<size_t>(category) >= DestinationCategories.size()) {
    ShowInfo("Please select Group and Target.");
    return;
  }
  // Only the album page names a source item; for disk files Source and SourceLocation keep their
  // defaults, since each entry holds its own path.
  if (!files) {
    TItem source;
    if (!ItemOf(SourceMenu_L, source)) return;
    r.Source = source.Type == kItemAlbum ? TTransferSource::Album : TTransferSource::AttachedFolder;
    r.SourceLocation = source.Loc;
  }
  r.DestinationType = destination.Type;
  r.DestinationLocation = destination.Loc;
  r.DestinationCategory = DestinationCategories[category];
  // A hidden check box keeps its mark, so the flag is needed to switch the duplicate check off for
  // destinations that are not albums.
  r.DuplicateCheck = dup_check_shown_ && DupCheck->Checked();
  r.DeleteSource = DeleteSourceCheck->Checked();
  r.ThumbWidth = thumbs_.ThumbWidth;
  r.ThumbHeight = thumbs_.ThumbHeight;
  // The request must be in place before ShowModal, because the copy dialog is given its work
  // through this member alone.
  FileCopy->Request = r;
  CenterFormOver(*FileCopy, *this);
  ProcessMessages();
  FileCopy->ShowModal();
  try {
    // Files may have been deleted or added by the transfer, so the folder is read again; a failure
    // here does not undo the transfer.
    FilelistView->Refresh();
  } catch (...) {
  }
  // Reloads the pictures under the same source category, so that rows whose pictures were deleted
  // do not remain selectable.
  if (!files) SourceCategory_LChange();
}

}  // namespace editor
