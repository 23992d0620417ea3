// The main window's slide-show commands: the show of the shown item, its
// options, and the stand-alone slide-show program made from an album.
#include <exception>

#include "editor/album_schema.h"
#include "editor/create_slide_exe.h"
#include "editor/main_window.h"
#include "editor/shared/exe_mod.h"
#include "editor/shared/ui_procedures.h"
#include "editor/slide_exe_builder.h"
#include "editor/slide_show.h"
#include "editor/slide_show_options.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/section_list_box.h"

namespace editor {

namespace {

constexpr const char* kNoPicturesMessage = "Please select album or folder for slide show.";
constexpr const char* kNoAlbumsMessage =
    "Can only convert albums into executables, please create an album and add pictures before "
    "continuing.";

// Hooks a command to the menu item found by its object name. If the window has no such item
// nothing is wired, so a misspelt name raises no error and the entry simply does nothing.
void Wire(TMain_F& window, const char* name, std::function<void()> command) {
  if (auto* item = window.findChild<ui::MenuItem*>(name))
    item->OnClick = [command = std::move(command)](ui::MenuItem*) { command(); };
}

}  // namespace

void TMain_F::WireSlideCommands() {
  Wire(*this, "MenuRunSlideShow", [this] { MenuRunSlideshow1Click(); });
  Wire(*this, "MenuSlideOptions", [this] { MenuSliseshowOptions2Click(); });
  Wire(*this, "MenuCreateSlideExe", [this] { MenuCreateStandAloneAlbum1Click(); });
}

// The form is built on the first call and the same one is returned afterwards, so whatever one
// show leaves in it is still there at the next. That is why the tag and bounds are set again
// before each show.
TSlideShow_F& TMain_F::SlideShowForm() {
  if (!slide_show_form_)
    slide_show_form_ = std::make_shared<TSlideShow_F>(Settings, Records.PictureList,
                                                      Slots.Slot1.ThumbTable, Nav.ShowingAlbum);
  return *slide_show_form_;
}

TSlideShowOptions_F& TMain_F::SlideShowOptionsForm() {
  if (!slide_options_form_)
    slide_options_form_ = std::make_shared<TSlideShowOptions_F>(Settings, this);
  return *slide_options_form_;
}

TCreateSlideExe_F& TMain_F::CreateSlideExeForm() {
  if (!create_slide_exe_form_) create_slide_exe_form_ = std::make_shared<TCreateSlideExe_F>(this);
  return *create_slide_exe_form_;
}

void TMain_F::MenuRunSlideshow1Click() {
  if (Busy()) return;
  if (Records.PictureList.empty()) {
    ShowInfo(kNoPicturesMessage);
    return;
  }
  TSlideShow_F& show = SlideShowForm();
  // The tag hands the form the index of the picture to start with, worked out from the thumbnail
  // page in view, so it has to be set before ShowModal.
  show.SetTag(SlideShowStartIndex(Records.PictureList, PageControl1->ActivePageIndex()));
  show.SetBounds(0, 0, ui::App().ScreenWidth(), ui::App().ScreenHeight());
  show.SlideImage->setGeometry(0, 0, show.Width(), show.Height());
  ProcessMessages();
  show.ShowModal();
  ProcessMessages();
}

void TMain_F::MenuSliseshowOptions2Click() {
  if (Busy()) return;
  TSlideShowOptions_F& dialog = SlideShowOptionsForm();
  CenterFormOver(dialog, *this);
  ProcessMessages();
  dialog.ShowModal();
  ProcessMessages();
}

// Offers the album items of the navigation table in the dialog and builds the program once the
// user confirms. The tag carries the answer: it is 0 on opening, and any other value after
// ShowModal counts as confirmed.
void TMain_F::MenuCreateStandAloneAlbum1Click() {
  if (Busy()) return;
  TCreateSlideExe_F& dialog = CreateSlideExeForm();
  dialog.SetTag(0);
  CenterFormOver(dialog, *this);
  // The dialog is reused, so albums from an earlier opening must go before new ones are added; the
  // count test below relies on it.
  dialog.Clear();
  try {
    engine::TSoloTable& items = Db.MenuItemsTable;
    for (items.First(); !items.Eof(); items.Next()) {
      if (items.FieldValues("TYPE").AsInteger() != kItemAlbum) continue;
      const base::Variant caption = items.FieldValues("CAPTION");
      const base::Variant loc = items.FieldValues("LOC");
      dialog.AddAlbum(caption.IsNull() ? "" : caption.AsString(),
                      loc.IsNull() ? "" : loc.AsString());
    }
  } catch (...) {
    // The albums read so far are offered.
  }
  if (dialog.Album_L->Count() == 0) {
    ShowInfo(kNoAlbumsMessage);
    return;
  }
  dialog.Album_L->SetItemIndex(0);
  dialog.ShowModal();
  // The choices are copied out before Clear is called on the dialog, and the long work starts only
  // after that.
  const std::string album = dialog.ChosenLocation();
  const std::string destination = base::Trim(dialog.Destination_T->Text());
  const bool confirmed = dialog.Tag() != 0;
  dialog.Clear();
  if (confirmed) CreateStandAloneShow(album, destination);
}

void TMain_F::CreateStandAloneShow(const std::string& album, const std::string& destination) {
  bool replace = false;
  // The destination is judged against the album, the program's database and the running executable
  // before anything is closed, so a refusal or a No leaves the window as it was.
  switch (CheckShowDestination(destination, {album, Db.FileName(), ExecutablePath()})) {
    case TDestinationVerdict::Refused: ShowInfo(kRefusedDestinationMessage); return;
    case TDestinationVerdict::Exists:
      if (CenteredMessageDlg("The file \"" + destination + "\" already exists. Replace it?",
                             ui::mtConfirmation, ui::mbYesNo, 0) != ui::mrYes)
        return;
      replace = true;
      break;
    case TDestinationVerdict::Free: break;
  }
  ProcessMessages();
  // Both slots are released first, since the chosen album may be the one on show. AlbumOpen2 then
  // opens it in the second slot, whose DB is read below.
  Slots.Slot1.Close();
  Slots.Slot2.Close();
  ClearAll();
  // The shown album was closed: the user picks an item again afterwards.
  if (Section_L->SelectedSection() >= 0) Section_L->SelectSection(Section_L->SelectedSection());
  EnableDetachEntries(false, false);
  if (!Slots.AlbumOpen2(album)) return;
  // False turns the hourglass on and true turns it off. It goes on only after the album has
  // opened, so the early return above has no cursor to restore.
  SetBusyCursor(false);
  ProcessMessages();
  // Empty stands for success. The handlers keep the message of a failure here so that the slot is
  // closed and the cursor restored before a box appears.
  std::string failure;
  try {
    std::string player;
    GetSection(kPlayerSection, player);
    WriteStandAloneShow(Slots.Slot2.DB, player, destination, replace);
  } catch (const base::Exception& e) {
    failure = e.Message();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  Slots.Slot2.Close();
  SetBusyCursor(true);
  if (failure.empty()) {
    ui::MessageBox(kShowCreatedMessage);
  } else {
    CenteredMessageDlg(failure, ui::mtError, ui::mbOK, 0);
  }
}

}  // namespace editor
