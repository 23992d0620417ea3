// The Add Pictures command of the main window.
#include "editor/insert_pictures.h"
#include "editor/main_window.h"
#include "editor/shared/ui_procedures.h"
#include "platform/ui/menus.h"

namespace editor {

void TMain_F::WireInsertCommands() {
  if (auto* item = findChild<ui::MenuItem*>("Menu_InsertPicture"))
    item->OnClick = [this](ui::MenuItem*) { Menu_InsertPictureClick(); };
}

TInsertPictures_F& TMain_F::InsertPictures() {
  if (!InsertPictures_F) {
    InsertPictures_F = std::make_shared<TInsertPictures_F>(this, Db, Slots, Prompts, Settings, Thumbs);
    InsertPictures_F->FileCopy->Job().DeleteFolderPicture = [this](const std::string& path) {
      DatabaseDeleteThumb(path);
    };
  }
  return *InsertPictures_F;
}

void TMain_F::InsertPicture(int page, int source_group, int source_item, const std::string& source_category,
                            const std::vector<std::string>& picture_names, int destination_group,
                            int destination_item, const std::string& destination_category) {
  if (Busy()) return;
  TInsertPictures_F& dialog = InsertPictures();
  if (!dialog.Fill(page, {source_group, source_item}, source_category, picture_names,
                   {destination_group, destination_item}, destination_category))
    return;
  CenterFormOver(dialog, *this);
  ProcessMessages();
  dialog.ShowModal();
  ProcessMessages();
  // The dialog and its transfers have used slot 1 for other albums.
  if (Nav.ShowingAlbum) AlbumOpen(GetSelectedAlbumFileName());
  if (PageControl1->PageCount() > 0) {
    TabFullRefresh();
  } else {
    // The shown item had no pictures and so no tab to refresh: its new ones
    // are shown from the first tab.
    RefreshTabs();
    ShowThumbs(0);
  }
  SetBusyCursor(true);
}

void TMain_F::Menu_InsertPictureClick() {
  if (Busy()) return;
  InsertPicture(0, 0, 0, "", GetSelectedThumbFileNames(), Nav.CurrentGroupIndex, Nav.CurrentItemIndex, "");
}

}  // namespace editor
