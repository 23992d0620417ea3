/*
 * Runs the album window: the section list picks a folder or an album, its records are loaded and
 * split into tabs, and ShowThumbs draws the active tab's thumbnails into the grid. Those come from
 * the album table or the folder cache and are rebuilt from the picture when the stored one is
 * missing or has another size. Handlers can run in the middle of this through ProcessMessages, so
 * generation_ tells running work that the list has gone, and busy_ holds back list changes and the
 * big picture. Sizes and counts in Thumbs must be settled before CreatePictures lays out the grid.
 */
#include "editor/main_window.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "editor/about_form.h"
#include "editor/album_schema.h"
#include "editor/picture_formats.h"
#include "editor/thumbnail_options.h"
#include "editor/shared/exe_mod.h"
#include "editor/shared/help.h"
#include "editor/shared/password_form.h"
#include "editor/shared/ui_procedures.h"
#include "imaging/formats/bitmap_graphic.h"
#include "imaging/parallel_rows.h"
#include "imaging/qt/dib_image.h"
#include "imaging/qt/image_scroll_box.h"
#include "platform/base/format.h"
#include "platform/base/fs.h"
#include "platform/base/stream.h"
#include "platform/base/strings.h"
#include "platform/data/data_types.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/section_list_box.h"

namespace editor {

namespace {

constexpr int VK_F5 = 116;

std::string ThumbSizeText(int w, int h) { return base::IntToStr(w) + "x" + base::IntToStr(h); }

// A stored thumbnail through the imaging library's bitmap reader (hardened
// against hostile files, and quicker than Qt's); what it refuses, Qt tries.
// The thumbnail comes in the format the grid paints without converting it.
QImage BmpToImage(const std::string& bytes) {
  try {
    // Copied as bytes in one block: an element-wise copy from char to
    // uint8_t costs as much as decoding the thumbnail.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    base::TMemoryStream stream(std::vector<uint8_t>(data, data + bytes.size()));
    imaging::TBitmapGraphic graphic;
    graphic.LoadFromStream(stream);
    QImage image = imaging::ToPaintImage(graphic);
    // A null image falls through to Qt just as an exception does, so both kinds of failure get the
    // second reader.
    if (!image.isNull()) return image;
  } catch (...) {
  }
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()), "BMP");
}

// Unpacking and decoding a stored thumbnail cost a few operations per byte
// of its bitmap (a well compressed value is no quicker to inflate).
constexpr int64_t kDecodeWorkPerByte = 4;

// Each of the stored thumbnails unpacked and decoded on all cores (they are
// independent): null where none is stored or its bitmap cannot be read;
// `unreadable` where its stored value is damaged.
std::vector<QImage> DecodeThumbs(const std::vector<engine::TPackedBlob>& stored,
                                 std::vector<bool>& unreadable) {
  std::vector<QImage> images(stored.size());
  // One char per thumbnail instead of vector<bool>, whose elements share bytes: two threads
  // setting neighbouring flags would race.
  std::vector<char> damaged(stored.size(), 0);  // written by one thread each
  // Adds up the bytes to be handled: for a packed value its size after unpacking, for a plain one
  // its stored size.
  int64_t bytes = 0;
  for (const engine::TPackedBlob& s : stored)
    bytes += s.Packed ? s.ValueSize : static_cast<int64_t>(s.Stored.size());
  const int count = static_cast<int>(stored.size());
  // The second argument is the average work per thumbnail. Three bitmaps of 30000 bytes give 4 *
  // 90000 / 3 = 120000. The max keeps an empty batch from dividing by zero.
  imaging::ParallelRows(
      count, kDecodeWorkPerByte * bytes / std::max(count, 1),
      [&](int k) {
        std::string bmp;
        try {
          bmp = engine::UnpackBlob(stored[k]);
        } catch (...) {
          // Only a failure to unpack counts as damage. Bytes that unpack but form no readable
          // bitmap just leave a null image, and ShowThumbs treats the two cases differently for
          // albums.
          damaged[k] = 1;
          return;
        }
        if (!bmp.empty()) images[k] = BmpToImage(bmp);
      },
      [](int) {});
  unreadable.assign(damaged.begin(), damaged.end());
  return images;
}

}  // namespace

// Returns an empty string for a null image or a failed save, which BuildAlbumThumb takes as
// nothing to store.
std::string ImageToBmp(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "BMP")) return {};
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The members build on one another: Nav takes Db, Prompts takes the password form, and Slots takes
// Prompts. C++ initialises members in the order the class declares them, not in the order of this
// list, so a change of the declarations must keep that dependency. The body only creates and
// connects controls; settings, tables and the list follow in FormCreate.
TMain_F::TMain_F(TEditorPaths paths, std::vector<std::string> arguments)
    : Settings(paths.SettingsFile, paths.ProgramFolder),
      Db(paths.ProgramFolder),
      Nav(Db),
      PasswordForm(std::make_unique<TPassword_F>(this)),
      Prompts(*PasswordForm, *this),
      Slots(Prompts),
      arguments_(std::move(arguments)) {
  RegisterPictureFormats();
  SetCaption("Tarvel Photo Album");
  QFont arial("Arial");
  SetFont(arial);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel5 = new ui::Panel(this);
  auto* bar = new QHBoxLayout(Panel5);
  bar->setContentsMargins(4, 2, 4, 2);
  auto button = [&](const std::string& hint, const std::string& text) {
    auto* b = new ui::SpeedButton(Panel5, hint);
    b->setText(QString::fromStdString(text));
    b->SetFlat(true);
    bar->addWidget(b);
    return b;
  };
  NewAlbum_B = button("New Album", "New");
  AttachFolder_B = button("Attach Folder", "Folder");
  AddPicture2_B = button("Add Pictures", "Add");
  ModPicture_B = button("View or Modify Picture", "View");
  DeletePicture_B = button("Delete Picture", "Delete");
  // The tab bar stands in a holder whose top margin is its offset within
  // the tool bar, 10 pixels short of the window's right edge.
  auto* tabs = new QWidget(Panel5);
  tab_bar_layout_ = new QVBoxLayout(tabs);
  tab_bar_layout_->setContentsMargins(0, 11, 10, 0);
  PageControl1 = new ui::PageControl(tabs);
  // Only the tabs are used. The thumbnails go to Grid() and not onto the pages, so the control
  // needs no more height than its tab strip.
  PageControl1->setMaximumHeight(30);
  // Hidden until SyncTabs finds at least one tab to show.
  PageControl1->setVisible(false);
  PageControl1->OnChange = [this](ui::PageControl*) { PageControl1Change(); };
  tab_bar_layout_->addWidget(PageControl1);
  tab_bar_layout_->addStretch(1);
  bar->addWidget(tabs, 1);
  layout->addWidget(Panel5);

  auto* splitter = new ui::Splitter(this);
  splitter->SetMinSize(75);
  Section_L = new ui::SectionListBox;
  Section_L->SetSectionHeight(22);
  Section_L->SetItemHeight(18);
  Section_L->SetSectionIndent(22);
  Section_L->SetItemIndent(10);
  Section_L->SetImageSpacing(4);
  QFont section_font("Arial");
  section_font.setPixelSize(11);
  section_font.setBold(true);
  section_font.setItalic(true);
  Section_L->SetSectionFont(section_font);
  Section_L->SetSectionColor(ui::clBtnFace);
  QPixmap folder_icon(16, 16), album_icon(16, 16);
  folder_icon.fill(QColor(0xE8, 0xC0, 0x40));
  album_icon.fill(QColor(0x40, 0x80, 0xD0));
  // The order of the two calls fixes the indexes, 0 for folder_icon and 1 for album_icon, to which
  // the ImageIndex of a list item refers.
  icons_.Add(folder_icon);
  icons_.Add(album_icon);
  Section_L->SetImages(&icons_);
  Section_L->OnSubItemClick = [this](ui::SectionListBox*, int s, int i) {
    Nav.Section_LSubItemClick(*this, s, i);
  };
  Section_L->OnSubItemRClick = [this](ui::SectionListBox*, int s, int i) {
    Section_LSubItemRClick(s, i);
  };
  Section_L->OnSectionRClick = [this](ui::SectionListBox*, int s) { Section_LSectionRClick(s); };
  // A heading is neither an album nor a folder, so there is nothing to detach after a click on it.
  Section_L->OnSectionClick = [this](ui::SectionListBox*, int) {
    EnableDetachEntries(false, false);
  };
  Section_L->OnChange = [this](ui::SectionListBox*, int s, int i) {
    // Messages are processed during long work, so the selection can change meanwhile. Such a
    // change is dropped while busy_ is set, or a second load would start inside the first.
    if (!busy_) Nav.Section_LChange(*this, s, i);
  };
  ui::Events(Section_L).OnKeyDown = [this](QWidget*, int& key, ui::ShiftState shift) {
    Section_LKeyDown(key, shift);
  };
  // The form's own key events go to the same handler as the list's, so that paging does not depend
  // on the list having the focus.
  Input().OnKeyDown = [this](QWidget*, int& key, ui::ShiftState shift) {
    Section_LKeyDown(key, shift);
  };
  Picturepanel = new TAdvancedScroller;
  splitter->AddPane(Section_L, kListWidth);
  splitter->AddPane(Picturepanel, 600);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);

  StatusBar = new ui::StatusBar(this);
  StatusBar->AddPanel(400);
  StatusBar->AddPanel(100, Qt::AlignHCenter);
  StatusBar->AddPanel(170);
  // The panels' fixed widths must not hold the window at its old width.
  StatusBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  layout->addWidget(StatusBar);

  BuildMenus();
  BuildToolBarAndPopups();

  // Records has no access to the window and reports through these callbacks. They are set before
  // FormCreate, which is where the first records and lists are handled.
  Records.OnStatusText = [this](const std::string& text) { StatusBar->SetPanelText(2, text); };
  Records.OnProcessMessages = [this] { ProcessMessages(); };
  Nav.OnClearAll = [this] { ClearAll(); };

  OnCreate = [this](ui::Form*) { FormCreate(); };
  OnActivate = [this](ui::Form*) { FormActivate(); };
  OnDestroy = [this](ui::Form*) { FormDestroy(); };
  OnResize = [this](ui::Form*) { FormResize(); };
  // These calls come after the menus and popups are built, since entries left without a handler
  // there are found by name.
  WireInsertCommands();
  WireSelectCommands();
  WireGroupCommands();
  WireViewerCommands();
  WireSlideCommands();
}

TMain_F::~TMain_F() = default;

// The second argument of AddMenuItem is more than a label: RunMenuCommand finds items by it.
// Renaming an item here without changing the tables in BuildToolBarAndPopups makes the tool button
// or popup entry do nothing, and the compiler does not notice.
void TMain_F::BuildMenus() {
  MainMenu1 = ui::AddMainMenu(this);
  QMenu* file = ui::AddSubMenu(MainMenu1, "&File");
  QMenu* file_new = ui::AddSubMenu(file, "&New");
  ui::AddMenuItem(file_new, "MainMenu_NewAlbum", "&Album...");
  ui::AddMenuItem(file_new, "MainMenu_NewGroup", "&Menu Group...");
  MainMenu_AttachAlbum1 = ui::AddMenuItem(file, "MainMenu_AttachAlbum1", "&Attach Album...");
  MainMenu_DetachAlbum = ui::AddMenuItem(file, "MainMenu_DetachAlbum", "&Detach Album");
  MainMenu_AttachFolder = ui::AddMenuItem(file, "MainMenu_AttachFolder", "Attach &Folder...");
  MainMenu_DetachFolder = ui::AddMenuItem(file, "MainMenu_DetachFolder", "Detach F&older");
  // Nothing is shown at first, so there is nothing to detach. EnableDetachEntries switches the two
  // on later, according to what is chosen.
  MainMenu_DetachAlbum->SetEnabled(false);
  MainMenu_DetachFolder->SetEnabled(false);
  ui::AddMenuItem(file, "N1", "-");
  Exit1 = ui::AddMenuItem(file, "Exit1", "E&xit", [this](ui::MenuItem*) { Exit1Click(); });

  QMenu* edit = ui::AddSubMenu(MainMenu1, "&Edit");
  ui::AddMenuItem(edit, "Menu_InsertPicture", "&Add Picture...",
                  [this](ui::MenuItem*) { Menu_InsertPictureClick(); });
  ui::AddMenuItem(edit, "MMenuViewModifyPicture", "&View/Modify Picture...");
  ui::AddMenuItem(edit, "MMenuMMenuDeletePicture1", "&Delete Picture");

  QMenu* thumbs = ui::AddSubMenu(MainMenu1, "&Thumbs");
  auto view = [this](ui::MenuItem* item) { MenuViewCaption1Click(item); };
  MenuViewCaption1 = ui::AddMenuItem(thumbs, "MenuViewCaption1", "View Caption", view);
  MenuViewFilename1 = ui::AddMenuItem(thumbs, "MenuViewFilename1", "View Filename", view);
  MenuViewDate1 = ui::AddMenuItem(thumbs, "MenuViewDate1", "View Date", view);
  ui::AddMenuItem(thumbs, "N2", "-");
  auto sort = [this](ui::MenuItem* item) { MenuThumbSortCaptionClick(item); };
  MenuThumbSortCaption = ui::AddMenuItem(thumbs, "MenuThumbSortCaption", "Sort by &Caption", sort);
  MenuThumbSortFilename =
      ui::AddMenuItem(thumbs, "MenuThumbSortFilename", "Sort by File&name", sort);
  MenuThumbSortDate = ui::AddMenuItem(thumbs, "MenuThumbSortDate", "&Sort by Date", sort);
  // The items are only made checkable here. That one of the three sorts and one of the three views
  // is checked is the work of CheckOne.
  for (ui::MenuItem* item : {MenuViewCaption1, MenuViewFilename1, MenuViewDate1,
                             MenuThumbSortCaption, MenuThumbSortFilename, MenuThumbSortDate}) {
    item->setCheckable(true);
  }
  ui::AddMenuItem(thumbs, "N3", "-");
  ui::AddMenuItem(thumbs, "MMenuThumbnailOptions", "Thumbnail &Options...",
                  [this](ui::MenuItem*) { MMenuThumbnailOptionsClick(); });

  QMenu* slides = ui::AddSubMenu(MainMenu1, "&Slides");
  ui::AddMenuItem(slides, "MenuRunSlideShow", "&Run Slide Show...");
  ui::AddMenuItem(slides, "MenuSlideOptions", "&Options...");
  QMenu* tools = ui::AddSubMenu(MainMenu1, "T&ools");
  ui::AddMenuItem(tools, "MMenuRepairAlbum1", "&Repair Album...");
  ui::AddMenuItem(tools, "Menu_CompressAlbum", "&Compress Album...");
  ui::AddMenuItem(tools, "Menu_CompressLocalAbum1", "Co&mpress Thumbs (for folders)");
  ui::AddMenuItem(tools, "MenuCreateSlideExe", "Create Slide Show &Executable...");
  QMenu* help = ui::AddSubMenu(MainMenu1, "&Help");
  ui::AddMenuItem(help, "Contents1", "&Contents", [this](ui::MenuItem*) { Contents1Click(); })
      ->SetShortCut(ui::ShortCut(ui::VK_F1));
  ui::AddMenuItem(help, "About1", "&About", [this](ui::MenuItem*) { About1Click(); });
}

void TMain_F::BuildToolBarAndPopups() {
  const std::pair<ui::SpeedButton*, const char*> buttons[] = {
      {NewAlbum_B, "MainMenu_NewAlbum"},
      {AttachFolder_B, "MainMenu_AttachFolder"},
      {AddPicture2_B, "Menu_InsertPicture"},
      {ModPicture_B, "MMenuViewModifyPicture"},
      {DeletePicture_B, "MMenuMMenuDeletePicture1"},
  };
  // The command is captured by value, because the loop variable is gone by the time of a click.
  // The pointer itself stays valid, as it points to a string literal.
  for (const auto& [b, command] : buttons)
    b->OnClick = [this, command = command](ui::SpeedButton*) { RunMenuCommand(command); };

  // An entry with a command names the main-menu item it repeats; the others
  // are wired by name by their command's owner.
  struct Entry {
    const char* name;
    const char* caption;
    const char* command;
  };
  auto fill = [this](ui::PopupMenu* menu, std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) {
      ui::MenuItem* item = ui::AddMenuItem(menu, e.name, e.caption);
      if (e.command)
        item->OnClick = [this, command = e.command](ui::MenuItem*) { RunMenuCommand(command); };
    }
  };
  PicPopupMenu1 = new ui::PopupMenu(this);
  PicPopupMenu1->setObjectName("PicPopupMenu1");
  fill(PicPopupMenu1, {{"SubMenu_Show", "&Show...", nullptr},
                       {"SubMenu_Delete", "&Delete", "MMenuMMenuDeletePicture1"},
                       {"Menu_Details1", "De&tails...", nullptr}});
  findChild<ui::MenuItem*>("SubMenu_Show")->OnClick = [this](ui::MenuItem*) { SubMenu_ShowClick(); };
  Grid()->SetPopupMenu(PicPopupMenu1);

  SectionList_M = new ui::PopupMenu(this);
  SectionList_M->setObjectName("SectionList_M");
  // The right-click handlers address these entries by their place, counted from 0 with the
  // separators included: "Submenu_ModifyFolder" is 3, "Submenu_ModifyAlbum" is 8 and
  // "SubMenu_GroupRemove" is 13. Inserting, removing or moving an entry means adjusting the
  // numbers in Section_LSectionRClick and Section_LSubItemRClick.
  fill(SectionList_M, {{"SubMenu_AddPictures", "Add Pictures...", "Menu_InsertPicture"},
                       {"N4", "-", nullptr},
                       {"Submenu_AttachDirectory", "Attach Folder...", "MainMenu_AttachFolder"},
                       {"Submenu_ModifyFolder", "Modify Folder...", nullptr},
                       {"Submenu_DetachDirectory", "Detach Folder", "MainMenu_DetachFolder"},
                       {"N5", "-", nullptr},
                       {"SubMenu_NewAlbum", "New Album...", "MainMenu_NewAlbum"},
                       {"SubMenu_AddNewAlbum", "Attach Album...", "MainMenu_AttachAlbum1"},
                       {"Submenu_ModifyAlbum", "Modify Album...", nullptr},
                       {"Submenu_DetachAlbum", "Detach Album", "MainMenu_DetachAlbum"},
                       {"N6", "-", nullptr},
                       {"SubMenu_GroupNew", "Add New Menu Group...", "MainMenu_NewGroup"},
                       {"SubMenu_GroupProperties", "Modify Menu Group...", nullptr},
                       {"SubMenu_GroupRemove", "Delete Menu Group", nullptr}});
  Section_L->SetPopupMenu(SectionList_M);
}

ui::MenuItem* TMain_F::SectionListEntry(int place) const {
  const QList<QAction*> entries = SectionList_M->actions();
  // Null for a place outside the menu. The right-click handlers use the result without a test, so
  // the places they name must exist.
  return place >= 0 && place < entries.size() ? qobject_cast<ui::MenuItem*>(entries[place])
                                              : nullptr;
}

void TMain_F::RunMenuCommand(const char* menu_item_name) {
  // Looked up at each click: the item's handler may be set or replaced
  // after the window is built.
  auto* item = MainMenu1->findChild<ui::MenuItem*>(menu_item_name);
  // An unknown name or an item without a handler makes the click do nothing. The handler is called
  // directly, and the enabled state of the item is not looked at here.
  if (item && item->OnClick) item->OnClick(item);
}

void TMain_F::FormCreate() {
  SetBusyCursor(false);
  const int screen_w = ui::App().ScreenWidth();
  const int screen_h = ui::App().ScreenHeight();
  const TWindowPlacement place = Settings.ReadPlacement(screen_w, screen_h);
  SetBounds(place.Left, place.Top, place.Width, place.Height);
  SetWindowState(place.Maximized ? ui::wsMaximized : ui::wsNormal);
  FormResize();

  Thumbs = Settings.ReadThumbs();
  // One try spans the rest of the start. An exception skips the steps that remain, but the window
  // still opens and the cursor is set back below.
  try {
    // A count of 0 stands for as many as the screen holds. It is replaced in memory before Records
    // and the grid layout use it.
    if (Thumbs.DisplayCountWidth == 0)
      Thumbs.DisplayCountWidth = PicturesPerPageWidth(screen_w, kListWidth, Thumbs.ThumbWidth);
    if (Thumbs.DisplayCountHeight == 0)
      Thumbs.DisplayCountHeight = PicturesPerPageHeight(screen_h, Thumbs.ThumbHeight);
    Records.DisplayCountWidth = Thumbs.DisplayCountWidth;
    Records.DisplayCountHeight = Thumbs.DisplayCountHeight;
    ui::MenuItem* sorts[] = {MenuThumbSortCaption, MenuThumbSortFilename, MenuThumbSortDate};
    // Going through the click handlers checks the menu item and, for the sort, hands the order to
    // Records. There are no tabs yet, so the refresh inside them returns at once. A stored number
    // outside 0 to 2 is skipped, since it would index past the array.
    if (Thumbs.ThumbSortOrder >= 0 && Thumbs.ThumbSortOrder <= 2)
      MenuThumbSortCaptionClick(sorts[Thumbs.ThumbSortOrder]);
    ui::MenuItem* views[] = {MenuViewCaption1, MenuViewFilename1, MenuViewDate1};
    if (Thumbs.ThumbViewOption >= 0 && Thumbs.ThumbViewOption <= 2)
      MenuViewCaption1Click(views[Thumbs.ThumbViewOption]);
    SetTabStyle(Thumbs.TabStyle);
    if (!Thumbs.Wallpaper.empty() && base::FileExists(Thumbs.Wallpaper))
      Picturepanel->LoadWallpaper(Thumbs.Wallpaper);
    ThumbBitmap = QImage(Thumbs.ThumbWidth, Thumbs.ThumbHeight, QImage::Format_RGB888);
    Nav.CurrentGroupIndex = 0;
    Nav.CurrentItemIndex = 0;
    LastThumb = 0;
    Records.Clear();
    Slots.AlbumPasswordCache.Clear();
    // The thumbnail database is checked before the tables are opened, and the numbering before
    // LoadList reads the groups that depend on it.
    Db.DatabaseThumbsCheck();
    Db.OpenTables();
    // A run stopped inside a move may have left the numbering broken.
    Nav.CheckNumbering();
    CreatePictures();
    LoadList();
  } catch (...) {
  }
  SetBusyCursor(true);
}

void TMain_F::FormActivate() {
  // Activation comes again each time the window regains the focus, but the arguments must be acted
  // on only once.
  if (activated_once_) return;
  activated_once_ = true;
  if (arguments_.empty()) return;
  const std::string& first = arguments_.front();
  // Only a first argument that starts with "B96" is acted on, and the rest of it is the file name:
  // "B96/tmp/player" reads "/tmp/player". Other arguments are ignored.
  if (first.size() < 3 || first.compare(0, 3, "B96") != 0) return;
  try {
    // The file is read before the section goes: a missing file leaves the
    // carried player in place.
    const std::string player = LoadFileToString(first.substr(3));
    DeleteSection("MSS");
    AppendSection("MSS", player);
    CommitAndRestart();
  } catch (const std::exception& e) {
    ui::ShowMessage(e.what());
  }
}

void TMain_F::FormDestroy() {
  // The placement has its own try, so that a failure to write it does not keep the slots and
  // tables from being closed.
  try {
    TWindowPlacement place;
    const ui::WindowState state = WindowState();
    place.Maximized = state == ui::wsMaximized;
    place.Left = Left();
    place.Top = Top();
    place.Height = Height();
    place.Width = Width();
    Settings.WritePlacement(place, state == ui::wsMinimized);
  } catch (...) {
  }
  // The list holds the states the user left, not those it was loaded with.
  SaveSectionStates();
  Slots.Slot1.Close();
  Slots.Slot2.Close();
  Db.CloseTables();
  // A ShowThumbs still on the stack compares this number with the one it started with and stops,
  // instead of going on after the tables are closed and the records cleared.
  ++generation_;
  Records.Clear();
  Slots.AlbumPasswordCache.Clear();
  ThumbBitmap = QImage();
}

void TMain_F::FormResize() {
  // A resize can arrive before all three panels have been added.
  if (StatusBar->PanelCount() < 3) return;
  // The bar's own margins and spacing come off the first panel, or the
  // panels would ask for more than the window's width and grow it.
  const int panels = StatusBar->PanelWidth(0) + StatusBar->PanelWidth(1) + StatusBar->PanelWidth(2);
  // What the bar needs beyond its panels. In a window 800 wide with 12 pixels of margins and
  // spacing, the first panel gets 800 - 270 - 12 = 518, where 270 is the sum of the two fixed
  // panels, 100 and 170.
  const int extra = std::max(0, StatusBar->minimumSizeHint().width() - panels);
  StatusBar->SetPanelWidth(0, std::max(0, Width() - 270 - extra));
  StatusBar->SetPanelWidth(1, 100);
  StatusBar->SetPanelWidth(2, 170);
}

void TMain_F::LoadList() {
  Nav.LoadList();
  Section_L->BeginUpdate();
  Section_L->ClearSections();
  // Sections and items are added in the order of Nav.Groups, with none left out. The section and
  // item numbers in the list's events are passed to Nav unchanged, so the two orders must agree.
  for (const TNavGroup& g : Nav.Groups) {
    ui::ListSection& s = Section_L->AddSection(g.Caption);
    s.SetFontUsage(ui::fuSubItems);
    if (g.HasFontColor) s.SetFontColor(g.FontColor);
    if (g.HasColor) s.SetColor(g.Color);
    for (const TNavItem& item : g.Items) {
      const int k = s.AddItem(item.Caption);
      // A negative ImageIndex means an item without an icon.
      if (item.ImageIndex >= 0) s.SetItemImageIndex(k, item.ImageIndex);
    }
    if (g.Expanded) s.SetState(ui::lssExpanded);
  }
  Section_L->EndUpdate();
}

// Without tabs only Return has an effect and opens the current entry; with tabs Return is left
// alone and the paging keys work. Setting key to 0 marks a key as used. That also happens on the
// first and last page, where nothing moves, so that the key has no second effect in the list.
void TMain_F::Section_LKeyDown(int& key, ui::ShiftState) {
  if (PageControl1->PageCount() == 0) {
    if (key == ui::VK_RETURN) Nav.Section_LSubItemClick(*this, Nav.CurrentGroupIndex, Nav.CurrentItemIndex);
    return;
  }
  const int page = PageControl1->ActivePageIndex();
  switch (key) {
    case ui::VK_ESCAPE:
      ClearAll();
      break;
    case ui::VK_PRIOR:
      if (page > 0) {
        ClearImages();
        // The page has to be active before ShowThumbs is called, because ShowThumbs stops as soon
        // as the active page differs from its argument.
        PageControl1->SetActivePageIndex(page - 1);
        Records.ActivePageIndex = page - 1;
        ShowThumbs(page - 1);
      }
      key = 0;
      break;
    case ui::VK_NEXT:
      if (PageControl1->PageCount() > page + 1) {
        ClearImages();
        PageControl1->SetActivePageIndex(page + 1);
        Records.ActivePageIndex = page + 1;
        ShowThumbs(page + 1);
      }
      key = 0;
      break;
    case VK_F5:
      // F5 redraws the current page without building the tabs anew, unlike TabFullRefresh, which
      // loads the whole list again.
      ClearImages();
      Records.PictureListResetRecords();
      ShowThumbs(page);
      key = 0;
      break;
    default:
      break;
  }
}

void TMain_F::Section_LSectionRClick(int section) {
  Nav.Section_LSectionRClick(section);
  // Places in SectionList_M. These five need a folder or an album (adding pictures, modifying,
  // detaching), which a heading is not. Attaching, creating and the group commands on the next
  // line do apply to it.
  for (int place : {0, 3, 4, 8, 9}) SectionListEntry(place)->SetEnabled(false);
  for (int place : {2, 6, 7, 11, 12, 13}) SectionListEntry(place)->SetEnabled(true);
  MainMenu_AttachAlbum1->SetEnabled(true);
  MainMenu_AttachFolder->SetEnabled(true);
  EnableDetachEntries(false, false);
}

void TMain_F::Section_LSubItemRClick(int section, int item) {
  const int type = Nav.Section_LSubItemRClick(*this, section, item);
  Section_L->SelectItem(section, item);
  // One pair is switched on and the other off: places 3 and 4 for a folder, 8 and 9 for an album.
  // For another type all four keep the state they had.
  if (type == kItemFolder || type == kItemAlbum) {
    const bool album = type == kItemAlbum;
    for (int place : {3, 4}) SectionListEntry(place)->SetEnabled(!album);
    for (int place : {8, 9}) SectionListEntry(place)->SetEnabled(album);
    EnableDetachEntries(album, !album);
  }
  for (int place : {0, 2, 6, 7, 11}) SectionListEntry(place)->SetEnabled(true);
  // Modifying and deleting a menu group is offered on its heading only, not on an item inside it.
  for (int place : {12, 13}) SectionListEntry(place)->SetEnabled(false);
  MainMenu_AttachAlbum1->SetEnabled(false);
  MainMenu_AttachFolder->SetEnabled(false);
}

int TMain_F::PopupPictureIndex() const {
  if (Records.PictureList.empty()) return -1;
  // The grid knows only the cell that was clicked. Records turns it into an index into
  // PictureList, which holds the entries of all the tabs.
  return Records.RecordIDToPictureListID(Grid()->PopupCell());
}

void TMain_F::SubMenu_ShowClick() {
  // The popup can still deliver a click while another command processes messages; it is dropped
  // then.
  if (busy_) return;
  const int index = PopupPictureIndex();
  if (index >= 0) ShowBigImage(index);
}

// The layout follows from the screen, the thumbnail size and the counts per page, not from the
// window's current size. It must therefore be made again after a change of Thumbs, but not after a
// resize.
void TMain_F::CreatePictures() {
  const TGridGeometry g = LayoutGrid(ui::App().ScreenWidth(), ui::App().ScreenHeight(), kListWidth,
                                     Thumbs.ThumbWidth, Thumbs.ThumbHeight,
                                     Thumbs.DisplayCountWidth, Thumbs.DisplayCountHeight);
  Grid()->CreatePictures(g);
}

void TMain_F::ClearImages() {
  Grid()->ClearImages();
  LastThumb = 0;
}

void TMain_F::ClearAll() {
  // Raised before anything is cleared. If a ShowThumbs further up the stack let this call in
  // through ProcessMessages, it finds the number changed and stops before it draws old pictures
  // into the emptied grid.
  ++generation_;
  ClearImages();
  try {
    PageControl1->Clear();
    PageControl1->setVisible(false);
  } catch (...) {
  }
  Records.Clear();
  StatusBar->SetPanelText(1, "");
}

void TMain_F::SetTabStyle(int style) {
  // A number outside 0 to 2 leaves the style as it is. The margin below is taken from the style in
  // force rather than from the argument, so it fits either way.
  if (style >= 0 && style <= 2) PageControl1->SetStyle(static_cast<ui::TabStyle>(style));
  tab_bar_layout_->setContentsMargins(0, PageControl1->Style() == ui::tsTabs ? 11 : 6, 10, 0);
}

int TMain_F::TabBarTop() const { return tab_bar_layout_->contentsMargins().top(); }

void TMain_F::SyncTabs() {
  PageControl1->Clear();
  // The position of a page is what ShowThumbs compares with the TabIndex of the entries, so the
  // pages must be added in the order of Records.Tabs.
  for (const std::string& caption : Records.Tabs) PageControl1->AddPage(caption);
  PageControl1->setVisible(PageControl1->PageCount() > 0);
  if (PageControl1->PageCount() > 0) {
    PageControl1->SetActivePageIndex(0);
    Records.ActivePageIndex = 0;
  }
}

void TMain_F::SetBusy(bool busy) {
  busy_ = busy;
  // SetBusyCursor takes its argument the other way round: FormCreate passes false when its work
  // starts and true when it ends. Hence the negation.
  SetBusyCursor(!busy);
}

void TMain_F::ProcessMessages() {
  // Without an application object this does nothing, so callers need no test of their own.
  if (ui::Application::Exists()) ui::App().ProcessMessages();
}

void TMain_F::EnableDetachEntries(bool album, bool folder) {
  MainMenu_DetachAlbum->SetEnabled(album);
  MainMenu_DetachFolder->SetEnabled(folder);
}

bool TMain_F::AlbumOpen(const std::string& file_name) { return Slots.AlbumOpen(file_name); }

void TMain_F::LoadPictureRecords(const std::string& folder) {
  Records.LoadPictureRecords(folder, &Db.Thumbstable);
  SyncTabs();
}

void TMain_F::LoadAlbumRecords(const std::string& album) {
  Records.LoadAlbumRecords(Slots.Slot1.ThumbTable, album);
  SyncTabs();
}

std::string TMain_F::LabelText(const AList& entry) const {
  switch (Thumbs.ThumbViewOption) {
    case 1:
      return base::LowerCase(base::ExtractFileName(entry.FileName));
    case 2:
      // The cast to a whole number drops the time of day: 45000.75 becomes 45000, and only the
      // date is formatted.
      return base::DateToStr(static_cast<base::TDateTime>(static_cast<int64_t>(entry.PicDate)));
    // Option 0 shows the caption, and so does any number without a case of its own.
    default:
      return entry.Caption;
  }
}

QImage TMain_F::StretchToThumb(const QImage& picture) const {
  // The whole picture onto the whole thumbnail: the aspect ratio is not kept.
  return picture.convertToFormat(QImage::Format_RGB888)
      .scaled(Thumbs.ThumbWidth, Thumbs.ThumbHeight, Qt::IgnoreAspectRatio,
              Qt::SmoothTransformation);
}

// Looks up the row of the current group and item, and returns an empty string when it is missing,
// is no album or cannot be read. Locate moves the cursor of MenuItemsTable, so a caller must not
// count on its earlier position.
std::string TMain_F::GetSelectedAlbumFileName() {
  try {
    engine::TSoloTable& it = Db.MenuItemsTable;
    if (it.Locate("SECTIONID;ITEMID",
                  base::Variant::Array({Nav.CurrentGroupIndex, Nav.CurrentItemIndex}), 0) &&
        it.FieldByName("TYPE").AsInteger() == kItemAlbum) {
      return it.FieldByName("LOC").AsString();
    }
  } catch (...) {
  }
  return {};
}

// On true the album's table stands on the wanted row, which StoredAlbumThumb and BuildAlbumThumb
// take for granted. The place remembered when the records were loaded is tried first, because a
// jump to it saves the search.
bool TMain_F::GotoAlbumRow(const std::string& file_name, const std::string& category) {
  engine::TSoloTable& t = Slots.Slot1.ThumbTable;
  const auto at = Records.RowPlaces.find(TPictureRecords::RowKey(file_name, category));
  if (at != Records.RowPlaces.end()) {
    try {
      t.GotoBookmark(at->second);
      // The row may have changed since the places were taken.
      const base::Variant cat = t.FieldValues("CATEGORY");
      // The key is built again from the row that was reached, with a null category counting as an
      // empty one. If it differs, or the jump throws, the search below decides.
      if (TPictureRecords::RowKey(t.FieldByName("FILENAME").AsString(),
                                  cat.IsNull() ? "" : cat.AsString()) == at->first) {
        return true;
      }
    } catch (...) {
    }
  }
  return t.Locate("CATEGORY;FILENAME", base::Variant::Array({category, file_name}),
                  data::loCaseInsensitive);
}

engine::TPackedBlob TMain_F::StoredAlbumThumb() {
  engine::TSoloTable& t = Slots.Slot1.ThumbTable;
  // The size is part of the match: a thumbnail stored as "100x75" is of no use once 160x120 is
  // set. The empty result then leads to a rebuild.
  if (t.FieldByName("THUMBSIZE").AsString() != ThumbSizeText(Thumbs.ThumbWidth, Thumbs.ThumbHeight))
    return {};
  // Handed out as stored, so that ShowThumbs can leave the unpacking to DecodeThumbs and its
  // threads.
  return t.PackedBlobBytes(&t.FieldByName("THUMB"));
}

// Makes the thumbnail from the full picture in the current row and leaves it in ThumbBitmap. The
// table must already stand on that row. True means that the thumbnail was made, whether or not it
// could be stored.
bool TMain_F::BuildAlbumThumb() {
  engine::TSoloTable& t = Slots.Slot1.ThumbTable;
  const std::string picture = t.FieldValues("PICTURE").AsString();
  base::TMemoryStream stream(std::vector<uint8_t>(picture.begin(), picture.end()));
  imaging::TImageScrollBox view(this);
  view.setVisible(false);
  view.LoadFromStream(stream, 0);
  const QImage full = imaging::ToQImage(view.Graphic());
  if (full.isNull()) return false;
  ThumbBitmap = StretchToThumb(full);
  const std::string bmp = ImageToBmp(ThumbBitmap);
  if (!bmp.empty()) {
    try {
      t.Edit();
      t.SetFieldValues("THUMB", bmp);
      // Written in the same post as the bitmap, because StoredAlbumThumb uses the bitmap only when
      // this text matches the current size.
      t.SetFieldValues("THUMBSIZE", ThumbSizeText(Thumbs.ThumbWidth, Thumbs.ThumbHeight));
      t.Post();
    } catch (...) {
      // Ends the edit that the failure left open, so that the table can move to other rows.
      CancelPending(t);  // rebuilt again at the next showing
    }
  }
  return true;
}

// The way to a single album thumbnail, with the result in ThumbBitmap, which is null when false is
// returned. It follows the same rules as the batches in ShowThumbs.
bool TMain_F::DatabaseThumbGetAlbumPic(const std::string& file_name, const std::string& category) {
  ThumbBitmap = QImage();
  try {
    if (!GotoAlbumRow(file_name, category)) return false;
    // A damaged value throws here and ends in false without a rebuild. A value that is absent, of
    // another size or unpacks to no readable bitmap goes on to BuildAlbumThumb.
    const std::string stored = engine::UnpackBlob(StoredAlbumThumb());
    if (!stored.empty()) {
      ThumbBitmap = BmpToImage(stored);
      if (!ThumbBitmap.isNull()) return true;
    }
    return BuildAlbumThumb();
  } catch (...) {
    ThumbBitmap = QImage();
    return false;
  }
}

engine::TPackedBlob TMain_F::StoredFolderThumb(const AList& entry, bool& notes) {
  try {
    engine::TSoloTable& t = Db.Thumbstable;
    if (t.Locate("FILENAME", entry.FileName, data::loCaseInsensitive)) {
      const base::Variant n = t.FieldValues("NOTES");
      // Taken before the thumbnail is judged, so a picture keeps its notes mark even when the
      // cached bitmap is out of date. The flag is only raised here, so a mark the caller already
      // had remains.
      if (!n.IsNull() && !n.AsString().empty()) notes = true;
      const base::Variant when = t.FieldValues("PICDATE");
      // The cached bitmap counts only if name, date, file size and thumbnail size all agree. A
      // picture changed on disk usually differs in date or size, so the result is empty and the
      // thumbnail is made anew.
      if (base::LowerCase(t.FieldByName("FILENAME").AsString()) ==
              base::LowerCase(entry.FileName) &&
          !when.IsNull() && when.AsDateTime() == entry.PicDate2 &&
          t.FieldByName("FILESIZE").AsString() == entry.FileSize &&
          t.FieldByName("THUMBSIZE").AsString() ==
              ThumbSizeText(Thumbs.ThumbWidth, Thumbs.ThumbHeight)) {
        return t.PackedBlobBytes(&t.FieldByName("THUMB"));
      }
    }
  } catch (...) {
  }
  return {};
}

bool TMain_F::BuildFolderThumb(const AList& entry) {
  try {
    imaging::TImageScrollBox view(this);
    view.setVisible(false);
    view.LoadFromFile(entry.FileName, 0);
    const QImage full = imaging::ToQImage(view.Graphic());
    if (full.isNull()) return false;
    ThumbBitmap = StretchToThumb(full);
    // The save lies inside the same try. If it throws, the thumbnail is dropped and false
    // returned, whereas BuildAlbumThumb keeps its thumbnail when storing fails.
    Db.DatabaseThumbSaveBmp(entry.FileName, ImageToBmp(ThumbBitmap), Thumbs.ThumbWidth,
                            Thumbs.ThumbHeight);
    return true;
  } catch (...) {
    ThumbBitmap = QImage();
    return false;
  }
}

// Draws one tab in batches. Each batch is read from the table, decoded in parallel and then drawn
// in order, and messages are processed after each picture, so the window stays usable and the user
// can leave the tab halfway. Missing thumbnails are built on the way.
void TMain_F::ShowThumbs(int tab_index) {
  if (Records.PictureList.empty()) return;
  const uint64_t generation = generation_;
  // Handlers run by ProcessMessages may have reloaded the list or changed
  // the tab.
  const auto changed = [&] {
    return generation_ != generation || PageControl1->ActivePageIndex() != tab_index;
  };
  try {
    // The rows are read from Slot1, so it has to hold the album of the current entry before the
    // first batch.
    if (Nav.ShowingAlbum) AlbumOpen(GetSelectedAlbumFileName());
    // The tab's entries are copied: the list may change under the loop.
    std::vector<AList> page;
    for (const AList& e : Records.PictureList)
      if (e.TabIndex == tab_index) page.push_back(e);
    // Cells count from 1 and run on across the batches. Each entry drawn takes one, also when it
    // shows the placeholder, so that cell and entry stay in step.
    int cell = 0;
    for (size_t first = 0; first < page.size(); first += kThumbBatch) {
      if (changed()) break;
      // The last batch may be shorter: with batches of 32, a page of 70 entries would give 32, 32
      // and 6.
      const size_t count = std::min(kThumbBatch, page.size() - first);
      // The stored thumbnails are read here (a table belongs to this
      // thread) and decoded on all cores; what is missing or unreadable is
      // made from the picture afterwards, one at a time.
      std::vector<engine::TPackedBlob> stored(count);
      // Tells whether the entry may be built from its picture. It stays true for folders; for
      // albums it becomes false when the row cannot be reached.
      std::vector<bool> found(count, true);
      std::vector<bool> notes(count);
      for (size_t k = 0; k < count; ++k) {
        const AList& entry = page[first + k];
        bool has_notes = entry.HasNotes;
        if (Nav.ShowingAlbum) {
          try {
            found[k] = GotoAlbumRow(entry.FileName, entry.Category);
            if (found[k]) stored[k] = StoredAlbumThumb();
          } catch (...) {
            found[k] = false;
          }
        } else {
          stored[k] = StoredFolderThumb(entry, has_notes);
        }
        notes[k] = has_notes;
      }
      std::vector<bool> unreadable;
      std::vector<QImage> decoded = DecodeThumbs(stored, unreadable);
      // The packed bytes are no longer needed and would otherwise be held during the slow part
      // below.
      stored.clear();
      for (size_t k = 0; k < count; ++k) {
        // Asked again for each picture, because the ProcessMessages at the end of the previous
        // round may have run a handler that changed the tab or the list.
        if (changed()) return;
        const AList& entry = page[first + k];
        // An album row whose stored thumbnail is damaged shows the
        // placeholder; a folder's cache row is only a cache.
        if (Nav.ShowingAlbum && unreadable[k]) found[k] = false;
        ThumbBitmap = std::move(decoded[k]);
        bool have = found[k] && !ThumbBitmap.isNull();
        if (found[k] && !have) {
          if (Nav.ShowingAlbum) {
            try {
              // The row is sought again because reading the batch has moved the table on to later
              // rows, and BuildAlbumThumb works on the current one.
              have = GotoAlbumRow(entry.FileName, entry.Category) && BuildAlbumThumb();
            } catch (...) {
              have = false;
            }
          } else {
            have = BuildFolderThumb(entry);
          }
        }
        if (generation_ != generation) return;
        ++cell;
        // A thumbnail that cannot be had shows the placeholder.
        Grid()->CreatePicture(cell, have ? ThumbBitmap : QImage(), LabelText(entry), notes[k]);
        ProcessMessages();
      }
    }
  } catch (...) {
  }
}

// Loads the entry that Nav marks as current and builds its tabs, but draws no thumbnails itself;
// that is left to ShowThumbs. If the entry's row is not found, the window stays cleared.
void TMain_F::RefreshTabs() {
  ClearAll();
  ProcessMessages();
  try {
    engine::TSoloTable& it = Db.MenuItemsTable;
    if (!it.Locate("SECTIONID;ITEMID",
                   base::Variant::Array({Nav.CurrentGroupIndex, Nav.CurrentItemIndex}), 0)) {
      return;
    }
    const int type = it.FieldByName("TYPE").AsInteger();
    const std::string loc = it.FieldByName("LOC").AsString();
    if (type == kItemFolder) {
      EnableDetachEntries(false, true);
      // Set before any thumbnails are drawn, since ShowThumbs decides by it whether to read the
      // album table or the folder cache.
      Nav.ShowingAlbum = false;
      LoadPictureRecords(loc);
    } else if (type == kItemAlbum) {
      EnableDetachEntries(true, false);
      Nav.ShowingAlbum = true;
      // When the album does not open, its records are not loaded and the window stays without
      // tabs.
      if (AlbumOpen(loc)) LoadAlbumRecords(loc);
    }
  } catch (...) {
  }
}

void TMain_F::TabFullRefresh() {
  if (PageControl1->PageCount() == 0) return;
  // Remembered first, because RefreshTabs removes the pages and SyncTabs then starts at page 0.
  // The old tab comes back only if the reloaded list still has that many.
  const int i = PageControl1->ActivePageIndex();
  RefreshTabs();
  if (i >= 0 && i < PageControl1->PageCount()) {
    PageControl1->SetActivePageIndex(i);
    Records.ActivePageIndex = i;
    ShowThumbs(i);
  }
}

void TMain_F::PageControl1Change() {
  ProcessMessages();
  ClearImages();
  // Read after the messages have been processed, since one of their handlers may have moved to
  // another page.
  Records.ActivePageIndex = PageControl1->ActivePageIndex();
  ShowThumbs(PageControl1->ActivePageIndex());
}

// Checks the sender and unchecks the other two. The result is the sender's place, 0 to 2, or -1 if
// it is not among the items, in which case all three end up unchecked. The places are saved as
// settings and read back by FormCreate, so the order of the arrays must stay the same.
int TMain_F::CheckOne(ui::MenuItem* const (&items)[3], const ui::MenuItem* sender) {
  int chosen = -1;
  for (int k = 0; k < 3; ++k) {
    items[k]->SetChecked(items[k] == sender);
    if (items[k] == sender) chosen = k;
  }
  return chosen;
}

void TMain_F::MenuThumbSortCaptionClick(ui::MenuItem* sender) {
  const int k = CheckOne({MenuThumbSortCaption, MenuThumbSortFilename, MenuThumbSortDate}, sender);
  if (k >= 0) Thumbs.ThumbSortOrder = k;
  Records.ThumbSortOrder = Thumbs.ThumbSortOrder;
  Settings.Write("THUMBS", "ThumbSortOrder", base::IntToStr(Thumbs.ThumbSortOrder));
  // The sort order decides which tab a picture falls on, so the list is loaded again. The view
  // option changes only the labels, and there it is enough to redraw the current page.
  TabFullRefresh();
}

void TMain_F::MenuViewCaption1Click(ui::MenuItem* sender) {
  const int k = CheckOne({MenuViewCaption1, MenuViewFilename1, MenuViewDate1}, sender);
  if (k >= 0) Thumbs.ThumbViewOption = k;
  Settings.Write("THUMBS", "ThumbViewOption", base::IntToStr(Thumbs.ThumbViewOption));
  if (PageControl1->PageCount() > 0) {
    ClearImages();
    ShowThumbs(PageControl1->ActivePageIndex());
  }
}

void TMain_F::Exit1Click() { Close(); }

TThumbnailOptions_F& TMain_F::ThumbnailOptions() {
  // Made at the first use and kept, so later calls get the same dialog. AboutForm works in the
  // same way.
  if (!options_form_) options_form_ = std::make_unique<TThumbnailOptions_F>(this, Settings);
  return *options_form_;
}

void TMain_F::Contents1Click() { ShowHelpContents(); }

TAbout_F& TMain_F::AboutForm() {
  if (!about_form_) about_form_ = std::make_unique<TAbout_F>(this);
  return *about_form_;
}

void TMain_F::About1Click() {
  TAbout_F& about = AboutForm();
  CenterFormOver(about, *this);
  about.ShowModal();
}

void TMain_F::MMenuThumbnailOptionsClick() {
  TThumbnailOptions_F& dialog = ThumbnailOptions();
  // The dialog receives the current size before it is shown, since it is kept between showings and
  // the size may have changed.
  dialog.ThumbWidth = Thumbs.ThumbWidth;
  dialog.ThumbHeight = Thumbs.ThumbHeight;
  CenterFormOver(dialog, *this);
  ProcessMessages();
  dialog.ShowModal();
  ProcessMessages();
  if (dialog.Tag() == 1) ApplyThumbnailOptions(dialog);
}

void TMain_F::ApplyThumbnailOptions(const TThumbnailOptions_F& dialog) {
  const int size = dialog.Thumbsize_L->ItemIndex();
  // Without a selected row the index is -1 and the size stays as it was.
  if (size >= 0 && size < static_cast<int>(std::size(kThumbSizes))) {
    Thumbs.ThumbWidth = kThumbSizes[size].Width;
    Thumbs.ThumbHeight = kThumbSizes[size].Height;
  }
  ThumbBitmap = QImage(Thumbs.ThumbWidth, Thumbs.ThumbHeight, QImage::Format_RGB888);
  // The old tabs and records go first: they were divided for the old counts and no longer fit the
  // grid laid out below.
  ClearAll();
  const int style = dialog.TabStyle_L->ItemIndex();
  if (style >= 0 && style <= 2) Thumbs.TabStyle = style;
  SetTabStyle(style);
  const int across = dialog.ThumbsWidth_L->Value();
  const int down = dialog.ThumbsHeight_L->Value();
  const int screen_w = ui::App().ScreenWidth();
  const int screen_h = ui::App().ScreenHeight();
  // A count of 5 is used as it is, while 0 is replaced by what the screen holds at the size just
  // chosen. The size must therefore be set before this line.
  Thumbs.DisplayCountWidth =
      across != 0 ? across : PicturesPerPageWidth(screen_w, kListWidth, Thumbs.ThumbWidth);
  Thumbs.DisplayCountHeight =
      down != 0 ? down : PicturesPerPageHeight(screen_h, Thumbs.ThumbHeight);
  // Records gets the counts before the next load, as the tabs depend on how many pictures fit on a
  // page.
  Records.DisplayCountWidth = Thumbs.DisplayCountWidth;
  Records.DisplayCountHeight = Thumbs.DisplayCountHeight;
  try {
    // The counts are stored as chosen: 0 is computed again at the next start.
    TThumbSettings stored = Thumbs;
    stored.DisplayCountWidth = across;
    stored.DisplayCountHeight = down;
    stored.Wallpaper = dialog.Background_T->text().toStdString();
    Settings.WriteThumbs(stored);
  } catch (...) {
  }
  // Called only now that the size and both counts are final, since the grid is laid out from them.
  CreatePictures();
  ClearAll();
  SetBusyCursor(true);
}

}  // namespace editor
