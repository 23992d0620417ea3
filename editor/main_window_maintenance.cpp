// The maintenance commands of the Tools menu in the main window, and the
// lock of every other command while one runs.
//
// A maintenance command processes messages while the engine works, so the
// window repaints and the user can click. Two things keep a second command
// from starting on the same album inside the first: Busy() is true for the
// whole command (every command handler returns at once then), and the
// menus, the tool bar with the tabs, the navigation list, the thumbnail
// area and the other windows shown (the viewer) are disabled, which also
// silences their short-cuts; the dialogs the command itself opens come
// later and stay usable. Closing the
// window is refused meanwhile: the engine would be left half-way through a
// rewrite of the file.
#include <QApplication>
#include <QMenuBar>

#include "editor/album_maintenance.h"
#include "editor/main_window.h"
#include "editor/shared/ui_procedures.h"
#include "platform/base/fs.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/section_list_box.h"

namespace editor {

namespace {

class TMainMaintenanceHost : public TMaintenanceHost {
 public:
  explicit TMainMaintenanceHost(TMain_F& window) : w_(window) {}

  bool ChooseAlbum(std::string& file_name) override {
    ui::OpenDialog dialog;
    dialog.SetFileName("");
    dialog.SetInitialDir(base::ExtractFileDir(w_.Db.FileName()));
    dialog.SetFilter("Album|*.alb");
    dialog.SetDefaultExt("alb");
    if (!dialog.Execute(&w_)) return false;
    file_name = dialog.FileName();
    return true;
  }
  void SetPanel(int panel, const std::string& text) override {
    w_.StatusBar->SetPanelText(panel, text);
  }
  void ProcessMessages() override { w_.ProcessMessages(); }
  void ShowInfo(const std::string& text) override { editor::ShowInfo(text); }
  // The cursor only: the lock holds until the command has returned.
  void SetBusy(bool busy) override { SetBusyCursor(!busy); }
  void ClearPagesAndSelection() override {
    w_.ClearAll();
    w_.Section_L->ClearSelection();
  }

 private:
  TMain_F& w_;
};

}  // namespace

TAlbumMaintenance& TMain_F::Maintenance() {
  if (!maintenance_) {
    maintenance_host_ = std::make_shared<TMainMaintenanceHost>(*this);
    maintenance_ = std::make_shared<TAlbumMaintenance>(Slots, Db, *maintenance_host_);
  }
  return *maintenance_;
}

void TMain_F::MMenuRepairAlbum1Click() { RunLocked(&TAlbumMaintenance::MMenuRepairAlbum1Click); }

void TMain_F::Menu_CompressAlbumClick() { RunLocked(&TAlbumMaintenance::Menu_CompressAlbumClick); }

void TMain_F::Menu_CompressLocalAbum1Click() {
  RunLocked(&TAlbumMaintenance::Menu_CompressLocalAbum1Click);
}

void TMain_F::RunLocked(void (TAlbumMaintenance::*command)()) {
  if (Busy()) return;
  TAlbumMaintenance& tools = Maintenance();
  SetBusy(true);
  LockCommands(true);
  auto close_query = OnCloseQuery;
  OnCloseQuery = [](ui::Form*, bool& can_close) { can_close = false; };
  struct Unlock {
    TMain_F& w;
    decltype(close_query)& query;
    ~Unlock() {
      w.OnCloseQuery = std::move(query);
      w.LockCommands(false);
      w.SetBusy(false);
    }
  } unlock{*this, close_query};
  (tools.*command)();
}

void TMain_F::LockCommands(bool locked) {
  if (!locked) {
    for (ui::MenuItem* item : locked_items_) item->SetEnabled(true);
    for (QWidget* w : locked_widgets_) w->setEnabled(true);
    locked_items_.clear();
    locked_widgets_.clear();
    return;
  }
  // Only what is enabled now is disabled, and given back afterwards.
  for (ui::MenuItem* item : findChildren<ui::MenuItem*>()) {
    if (!item->Enabled()) continue;
    item->SetEnabled(false);
    locked_items_.push_back(item);
  }
  std::vector<QWidget*> widgets{MainMenu1, Panel5, Section_L, Picturepanel};
  // The other windows shown (the viewer among them) write albums too.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != this && top->isVisible() && qobject_cast<ui::Form*>(top)) widgets.push_back(top);
  for (QWidget* w : widgets) {
    if (!w->isEnabled()) continue;
    w->setEnabled(false);
    locked_widgets_.push_back(w);
  }
}

}  // namespace editor
