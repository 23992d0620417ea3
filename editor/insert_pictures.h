// The Add Pictures dialog: which pictures to add (files of a disk folder,
// or the pictures of an album or attached folder of the navigation list)
// and where they go (an item of the list and one of its categories).
//
// Every list keeps what its entries stand for beside its texts: the item
// lists their MITEM keys, the category lists the stored category names
// (destination entry 0 " None" and source entries 0 " All", 1 " None"
// stand for no name), the picture list its entries as they were read. A
// text shown is never parsed back, so a name with quotes, semicolons or
// outer blanks, and a category named "None", travel unchanged.
//
// States: hidden --the main window fills it, ShowModal--> modal: activation
// reads the two options; each Add runs one transfer and the dialog stays;
// --Close or the close box--> hidden: the options are written and every
// list, the preview and the status text emptied.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/check_duplicate_image.h"
#include "editor/file_copy.h"
#include "editor/name_dialogs.h"
#include "editor/picture_transfer.h"
#include "editor/settings.h"
#include "imaging/qt/image_scroll_box.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_explorer.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"

namespace editor {

struct TItemKey {
  int Group = 0;
  int Item = 0;
  bool operator==(const TItemKey&) const = default;
};

class TInsertPictures_F : public ui::Form {
  Q_OBJECT

 public:
  TInsertPictures_F(QWidget* owner, TProgramDatabase& db, TAlbumSlots& album_slots, TAlbumPrompts& prompts,
                    const TSettingsFile& settings, const TThumbSettings& thumbs);
  ~TInsertPictures_F() override;

  static constexpr int kDirectoryPage = 0;
  static constexpr int kAlbumPage = 1;

  ui::PageControl* PageControl1;
  ui::DirTreeCombo* DriveView;
  ui::SpeedButton* SpeedButton1;
  ui::FileListView* FilelistView;
  ui::Button* SelectAll_B;
  ui::Button* ClearFileList_B;
  ui::ComboBox* SourceMenu_L;
  ui::ComboBox* SourceCategory_L;
  ui::ListBox* AlbumItems_L;
  ui::Button* AlbumSelectAll_B;
  ui::Button* AlbumClearSelectAll_B;
  ui::ComboBox* DestinationMenu_L;
  ui::ComboBox* DestinationCategory_L;
  ui::Button* NewCategory_B;
  ui::CheckBox* DeleteSourceCheck;
  ui::CheckBox* DupCheck;
  imaging::TImageScrollBox* ThumbImage;
  ui::StatusBar* StatusBar;
  ui::Button* ok_B;
  ui::Button* Cancel_B;
  ui::Button* Help_B;
  std::unique_ptr<TCheckDuplicateImage_F> Duplicates;
  std::unique_ptr<TFileCopy_F> FileCopy;
  std::unique_ptr<TNewFolderCategory_F> NewFolderCategory;
  std::unique_ptr<TNewAlbumCategory_F> NewAlbumCategory;

  // What the entries stand for (see the head of this file).
  std::vector<TItemKey> MenuList_L;
  std::vector<std::string> DestinationCategories;
  std::vector<std::string> SourceCategories;
  std::vector<TTransferEntry> AlbumItems;

  // Fills the lists and presets the choice; false when the navigation list
  // has no item (the message is shown, the dialog is not to be shown).
  bool Fill(int page, TItemKey source, const std::string& source_category,
            const std::vector<std::string>& picture_names, TItemKey destination,
            const std::string& destination_category);

  void FormActivate();
  void FormClose();
  void ok_BClick();
  void Cancel_BClick();
  void SetCategories(ui::ComboBox* sender);
  void SourceCategory_LChange();
  void AlbumItems_LClick();
  int FilesSelectedCount();
  void NewCategory_BClick();
  void SelectAllFiles(bool selected);
  void SelectAllRows(bool selected);

  // The file mask: every registered picture extension, newest first.
  static std::string FileMask();

 private:
  struct TItem {
    int Type = 0;
    std::string Loc;
  };
  bool ItemOf(ui::ComboBox* list, TItem& item);
  void AddCategory(ui::ComboBox* list, const std::string& name);
  void FolderCategories(ui::ComboBox* list, const std::string& path);
  void LoadAlbumCategories(ui::ComboBox* list, const std::string& album);
  // The chosen source category: "" for All, kNone for None, else the name.
  std::string ChosenSourceCategory(bool& all, bool& none) const;
  void LoadAlbumItems(const std::string& album);
  void LoadAttachedFolderItems(const std::string& path);
  void LoadAttachedFolderItemsSub(const std::string& dir, const std::string& sub_folder);
  void AddAlbumRow(const std::string& folder, const std::string& name);
  void Preview(const std::function<void()>& load);

  TProgramDatabase& db_;
  TAlbumSlots& slots_;
  const TSettingsFile& settings_;
  const TThumbSettings& thumbs_;
  bool dup_check_shown_ = true;
};

}  // namespace editor
