// The main window of the editor: the navigation list on the left, the tab
// bar and tool bar at the top, the thumbnail area filling the rest, the
// status bar below, and the window's life from creation to destruction.
//
// Thumbnails are kept once computed: an album stores each picture's in its
// THUMB column, tagged with THUMBSIZE "WxH"; an attached folder's pictures
// have theirs in the program database's cache table THUMBS, valid while
// the file's last-write time, size and the thumbnail size still match.
// A stored thumbnail that no longer fits is rebuilt from the picture by
// stretching the whole picture onto W x H and stored again.
//
// Drawing a tab processes pending messages after every cell, so handlers
// may run in the middle of it and empty or reload the picture list or
// change the tab. The drawing walks the list by index, takes a copy of
// each entry, and stops as soon as the list's generation (raised by every
// ClearAll) or the active tab has changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QImage>

#include "editor/album_prompts.h"
#include "editor/album_slots.h"
#include "editor/navigation_list.h"
#include "editor/picture_records.h"
#include "editor/program_database.h"
#include "editor/settings.h"
#include "editor/thumb_grid.h"
#include "platform/data/dataset.h"
#include "platform/ui/form.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"

class QMenuBar;
class QVBoxLayout;

namespace ui {
class MenuItem;
class PageControl;
class Panel;
class PopupMenu;
class SectionListBox;
class SpeedButton;
class StatusBar;
}  // namespace ui

namespace editor {

class TInsertPictures_F;
class TAbout_F;
class TThumbnailOptions_F;
class TDetails_F;
class TAlbumMaintenance;
class TMaintenanceHost;

struct TEditorPaths {
  std::string ProgramFolder;  // where "tarvel.dat" lives, ending with '/'
  std::string SettingsFile;
};

class TMain_F : public ui::Form, public TNavigationHost {
  Q_OBJECT

 public:
  // arguments: the command line without the program name.
  TMain_F(TEditorPaths paths, std::vector<std::string> arguments);
  ~TMain_F() override;

  static constexpr int kListWidth = 140;

  // Components.
  QMenuBar* MainMenu1;
  ui::Panel* Panel5;
  ui::SpeedButton* NewAlbum_B;
  ui::SpeedButton* AttachFolder_B;
  ui::SpeedButton* AddPicture2_B;
  ui::SpeedButton* ModPicture_B;
  ui::SpeedButton* DeletePicture_B;
  ui::PageControl* PageControl1;
  ui::SectionListBox* Section_L;
  TAdvancedScroller* Picturepanel;
  ui::StatusBar* StatusBar;
  ui::MenuItem* MainMenu_DetachAlbum;
  ui::MenuItem* MainMenu_DetachFolder;
  ui::MenuItem* MenuViewCaption1;
  ui::MenuItem* MenuViewFilename1;
  ui::MenuItem* MenuViewDate1;
  ui::MenuItem* MenuThumbSortCaption;
  ui::MenuItem* MenuThumbSortFilename;
  ui::MenuItem* MenuThumbSortDate;
  ui::MenuItem* Exit1;
  ui::MenuItem* MainMenu_AttachAlbum1;
  ui::MenuItem* MainMenu_AttachFolder;
  // The thumbnails' pop-up menu: "SubMenu_Show", "SubMenu_Delete",
  // "Menu_Details1".
  ui::PopupMenu* PicPopupMenu1;
  // The navigation list's pop-up menu; its entries by place (separators at
  // 1, 5 and 10): 0 "SubMenu_AddPictures", 2 "Submenu_AttachDirectory",
  // 3 "Submenu_ModifyFolder", 4 "Submenu_DetachDirectory",
  // 6 "SubMenu_NewAlbum", 7 "SubMenu_AddNewAlbum", 8 "Submenu_ModifyAlbum",
  // 9 "Submenu_DetachAlbum", 11 "SubMenu_GroupNew",
  // 12 "SubMenu_GroupProperties", 13 "SubMenu_GroupRemove".
  ui::PopupMenu* SectionList_M;
  ui::MenuItem* SectionListEntry(int place) const;

  TThumbGrid* Grid() const { return Picturepanel->Grid(); }
  // Tabs (0), buttons (1) or flat buttons (2); another value keeps the
  // style. The tab bar then stands 11 pixels down the tool bar for tabs, 6
  // for buttons.
  void SetTabStyle(int style);
  int TabBarTop() const;

  // State.
  TSettingsFile Settings;
  TThumbSettings Thumbs;
  QImage ThumbBitmap;
  int LastThumb = 0;
  TProgramDatabase Db;
  TNavigationList Nav;
  std::unique_ptr<TPassword_F> PasswordForm;
  TFormAlbumPrompts Prompts;
  TAlbumSlots Slots;
  TPictureRecords Records;
  // Raised by every ClearAll: a drawing of an older list stops.
  uint64_t ListGeneration() const { return generation_; }

  // Life of the window.
  void FormCreate();
  void FormActivate();
  void FormDestroy();
  void FormResize();

  // Navigation list.
  void LoadList();
  void Section_LKeyDown(int& key, ui::ShiftState shift);
  // Right clicks prepare SectionList_M (and the main menu's attach and
  // detach entries) for a group or for an item.
  void Section_LSectionRClick(int section);
  void Section_LSubItemRClick(int section, int item);

  // Runs the OnClick of the main-menu item of that name as it is wired at
  // the moment of the call: the tool-bar buttons and the pop-up entries
  // that repeat a menu command go through it, so wiring the menu item
  // wires them too.
  void RunMenuCommand(const char* menu_item_name);
  // "&Show...": the picture under PicPopupMenu1 in the viewer.
  void SubMenu_ShowClick();
  // List index of the picture of the cell PicPopupMenu1 was opened on (an
  // empty cell gives the tab's mapping of place 0); -1 for an empty list.
  int PopupPictureIndex() const;

  // Thumbnail pages.
  void CreatePictures();
  void ClearImages();
  void ShowThumbs(int tab_index) override;
  void RefreshTabs();
  void TabFullRefresh();
  void PageControl1Change();
  // Thumbnail of the album picture into ThumbBitmap; false when there is
  // none to be had (ThumbBitmap then null).
  bool DatabaseThumbGetAlbumPic(const std::string& file_name, const std::string& category);
  std::string GetSelectedAlbumFileName();

  // Menus.
  void MenuThumbSortCaptionClick(ui::MenuItem* sender);
  void MenuViewCaption1Click(ui::MenuItem* sender);
  void Exit1Click();
  // Shows the thumbnail options and applies them after an OK.
  void MMenuThumbnailOptionsClick();
  // The dialog's values become the grid's: size, counts (0: from the
  // screen), tab style, stored in the settings; the area is left empty.
  void ApplyThumbnailOptions(const TThumbnailOptions_F& dialog);
  TThumbnailOptions_F& ThumbnailOptions();
  // Help: the contents page; the about box over the middle of the window.
  void Contents1Click();
  void About1Click();
  TAbout_F& AboutForm();

  // Commands that open the other dialogs. Each lives in a source file of
  // its own (main_window_<command>.cpp) beside the dialog it drives.
  //
  // The Add Pictures dialog, preset: page 0 shows the disk-folder source,
  // page 1 the album source (group, item, category and the names to select
  // there); the destination item and category. A category travels as it is
  // stored, never parsed back from a caption.
  void InsertPicture(int page, int source_group, int source_item,
                     const std::string& source_category,
                     const std::vector<std::string>& picture_names, int destination_group,
                     int destination_item, const std::string& destination_category);
  void Menu_InsertPictureClick();
  // File names of the selected thumbnails of the active tab, in cell order.
  std::vector<std::string> GetSelectedThumbFileNames();
  // Opens the picture at list_index of PictureList in the viewer.
  void ShowBigImage(int list_index);

  // Add Pictures (main_window_insert.cpp): the dialog, made at first use.
  void WireInsertCommands();
  TInsertPictures_F& InsertPictures();
  std::shared_ptr<TInsertPictures_F> InsertPictures_F;


  // Selection of thumbnails, keys, drag and drop, delete, the details
  // dialog and the maintenance commands (main_window_selection.cpp,
  // main_window_details.cpp, main_window_maintenance.cpp).
  //
  // A cell is selected exactly while its frame shows; only a cell holding a
  // picture of the active tab can be chosen. While a maintenance command
  // runs, Busy() is true and the menus, the tool bar, the navigation list
  // and the thumbnail area are disabled (they still paint); every command
  // here returns at once while Busy() is true.
  void WireSelectCommands();
  void ImageClick(int cell);
  void ImageMouseUp(int cell, ui::MouseButton button);
  void ImageDblClick(int cell);
  void ImageMouseMove(int cell, ui::ShiftState shift);
  void ImageEndDrag();
  // x, y in the coordinates of the list or of the tab bar.
  void Section_LDragDrop(int x, int y);
  void PageControl1DragDrop(int x, int y);
  void ImageClickbyKeyBoard(int key);
  void ImageTurnOffAllHighLights(int cell);
  void ImageTurnOnShiftHighLights(int cell);
  bool IsThumbSelected(int cell) const;
  int ThumbsSelectedCount() const;
  // List index of the picture in the highest selected cell; -1 for none.
  int SelectedThumbRecordID();
  void ModPicture_BClick();
  void DeletePicture_BClick();
  // Deletes the file first; its cache row goes only once the file is gone.
  void DatabaseDeleteThumb(const std::string& file_name);
  // The details of the picture in the cell (the one under the pop-up menu).
  void Menu_Details1Click(int cell);
  TDetails_F& Details();
  void MMenuRepairAlbum1Click();
  void Menu_CompressAlbumClick();
  void Menu_CompressLocalAbum1Click();
  bool ThumbDragging = false;
  // The calls out of these commands, wired to ShowBigImage and
  // InsertPicture; a test puts recorders in their place.
  std::function<void(int list_index)> OpenPicture;
  std::function<void(int page, int source_group, int source_item,
                     const std::string& source_category, const std::vector<std::string>& names,
                     int destination_group, int destination_item,
                     const std::string& destination_category)>
      AddPictures;

 private:
  void WireThumbnailMouse();
  void WireDrops();
  void WireKeys();
  int CellAtPoint(int x, int y) const;
  int PicturesOnTab() const;
  void ShowTab(int tab);
  bool ShownAlbumInSlot1();
  // Made at wiring: its progress handler serves every long database step.
  TAlbumMaintenance& Maintenance();
  void RunLocked(void (TAlbumMaintenance::*command)());
  void LockCommands(bool locked);
  // Shared: the classes are complete only in their own source files.
  std::shared_ptr<TDetails_F> details_form_;
  std::shared_ptr<TMaintenanceHost> maintenance_host_;
  std::shared_ptr<TAlbumMaintenance> maintenance_;
  std::vector<QWidget*> locked_widgets_;
  std::vector<ui::MenuItem*> locked_items_;
  int press_cell_ = 0;
  bool double_press_ = false;

 public:
  // Groups, album and folder items (main_window_groups.cpp, main_window_items.cpp).
  void WireGroupCommands();
  void SubMenu_GroupNewClick();
  void SubMenu_GroupPropertiesClick();
  void SubMenu_GroupRemoveClick();
  void SubMenu_AddAlbum(bool attach);
  void MMenu_NewAlbumClick();
  void SubMenu_AddNewAlbumClick();
  void Submenu_AttachDirectoryClick();
  void Submenu_ModifyAlbumClick();
  void Submenu_ModifyFolderClick();
  void Submenu_DetachAlbumClick();
  void Submenu_DetachDirectoryClick();
  class TGroupProperties_F& GroupProperties();
  class TAlbum_F& AlbumForm();
  class TFolder_F& FolderForm();
  enum class ItemKind { Album, Folder };
  void AddItem(ItemKind kind, const std::string& caption);
  void ModifyItem(ItemKind kind);
  void DetachItem(ItemKind kind);
  // After an item command: the list rebuilt, the item selected and loaded.
  void ShowItem(int group, int item);
  // OPENED of every group from the expanded or contracted look of its section.
  void SaveSectionStates();
  // Centred over the main window, shown modally; true after OK.
  bool ShowCommandDialog(ui::Form& dialog);
  struct TGroupForms;
  TGroupForms& GroupForms();
  // Made at the first command; shared only because its type is complete in
  // main_window_groups.cpp alone.
  std::shared_ptr<TGroupForms> group_forms_;

  // The picture viewer (main_window_viewer.cpp): made once with the window,
  // it installs the program's idle handler that enables its commands.
  std::shared_ptr<class TPicDisplay_F> PicDisplay_F;
  void WireViewerCommands();
  // Stores a picture in slot 1's PICTURES row of that category and file name
  // (appended when there is none): its bytes, their CRC and size text, the
  // date and a thumbnail made from it. Raises when the row cannot be written;
  // answers true.
  bool DatabaseSaveAlbumPicFromImage(const std::string& category, const std::string& file_name,
                                     const std::string& picture_bytes, const QImage& picture);
  // The file read as its extension's format and stored as above.
  bool DatabaseSaveAlbumPicFromFile(const std::string& category, const std::string& file_name);

  // Slide shows and stand-alone slide-show programs (main_window_slides.cpp).
  // The forms are made on first use; shared_ptr keeps their deleters, so
  // this header needs only their names.
  void WireSlideCommands();
  void MenuRunSlideshow1Click();
  void MenuSliseshowOptions2Click();
  void MenuCreateStandAloneAlbum1Click();
  // The builder's steps after its dialog: the album at `album` (a LOC) in
  // slot 2, written with the player to `destination`.
  void CreateStandAloneShow(const std::string& album, const std::string& destination);
  class TSlideShow_F& SlideShowForm();
  class TSlideShowOptions_F& SlideShowOptionsForm();
  class TCreateSlideExe_F& CreateSlideExeForm();
  std::shared_ptr<class TSlideShow_F> slide_show_form_;
  std::shared_ptr<class TSlideShowOptions_F> slide_options_form_;
  std::shared_ptr<class TCreateSlideExe_F> create_slide_exe_form_;

  // TNavigationHost.
  bool Busy() override { return busy_; }
  void SetBusy(bool busy) override;
  void ClearAll() override;
  void ProcessMessages() override;
  void EnableDetachEntries(bool album, bool folder) override;
  bool AlbumOpen(const std::string& file_name) override;
  void LoadPictureRecords(const std::string& folder) override;
  void LoadAlbumRecords(const std::string& album) override;
  int PictureCount() override { return static_cast<int>(Records.PictureList.size()); }

 private:
  void BuildMenus();
  void BuildToolBarAndPopups();
  void SyncTabs();
  // Checks the item of the three that is the sender; answers its place, -1 for none.
  static int CheckOne(ui::MenuItem* const (&items)[3], const ui::MenuItem* sender);
  std::string LabelText(const AList& entry) const;
  // The thumbnail pages are read and decoded in batches of this many: the
  // stored thumbnails of a batch are held at once.
  static constexpr size_t kThumbBatch = 256;
  // The THUMB of slot 1's current PICTURES row as stored, when it is
  // stored at the current thumbnail size; else empty.
  engine::TPackedBlob StoredAlbumThumb();
  // ThumbBitmap made from the current row's PICTURE and written back as its
  // THUMB; false when the picture cannot be read.
  bool BuildAlbumThumb();
  // The cached thumbnail of a folder picture when the cache row matches the
  // file and the current size, else empty; notes from its cache row.
  engine::TPackedBlob StoredFolderThumb(const AList& entry, bool& notes);
  // ThumbBitmap made from the picture file and stored in the cache; false
  // when the file cannot be read.
  bool BuildFolderThumb(const AList& entry);
  QImage StretchToThumb(const QImage& picture) const;
  // Slot 1's PICTURES row of the picture: by its place taken when the list
  // was loaded, checked, else by a search.
  bool GotoAlbumRow(const std::string& file_name, const std::string& category);

  std::vector<std::string> arguments_;
  std::unique_ptr<TThumbnailOptions_F> options_form_;
  std::unique_ptr<TAbout_F> about_form_;
  ui::ImageList icons_;
  QVBoxLayout* tab_bar_layout_ = nullptr;
  uint64_t generation_ = 0;
  bool busy_ = false;
  bool activated_once_ = false;
};

// The bytes of a BMP file of the image; empty when it cannot be written.
std::string ImageToBmp(const QImage& image);

}  // namespace editor
