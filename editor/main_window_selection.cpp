// Selection of thumbnails in the main window: clicks, the Shift and Ctrl
// rules, the arrow keys across tabs, dragging the selection onto a
// navigation item or a tab, View/Modify and Delete.
//
// The grid is one control, so the events of a cell's image are told from
// the point: a press chooses the cell (its thumbnail rectangle), the
// release over the same cell is its click, and the mouse-up and the moves
// belong to the pressed cell, as they would to a control holding the
// mouse. Order on a release: click, then mouse-up. A double click gives
// press, release, double click, release; its second release is no click.
// A press on a selected cell readies a drag; released before it began, it
// still counts as that click.
// Key states (Shift, Ctrl, the right button) are read from the UI layer's
// asynchronous key state, not from the event.
#include <algorithm>

#include "editor/main_window.h"
#include "editor/shared/ui_procedures.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/drag_controller.h"
#include "platform/ui/input_events.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/section_list_box.h"

namespace editor {

namespace {

bool ShiftDown() { return ui::IsKeyDown(ui::VK_SHIFT); }
bool CtrlDown() { return ui::IsKeyDown(ui::VK_CONTROL); }

}  // namespace

void TMain_F::WireSelectCommands() {
  Maintenance();
  OpenPicture = [this](int list_index) { ShowBigImage(list_index); };
  AddPictures = [this](int page, int sg, int si, const std::string& sc,
                       const std::vector<std::string>& names, int dg, int di,
                       const std::string& dc) {
    InsertPicture(page, sg, si, sc, names, dg, di, dc);
  };

  WireThumbnailMouse();
  WireDrops();
  WireKeys();
  auto wire = [this](const char* name, std::function<void()> command) {
    if (auto* item = findChild<ui::MenuItem*>(name))
      item->OnClick = [command = std::move(command)](ui::MenuItem*) { command(); };
  };
  wire("MMenuViewModifyPicture", [this] { ModPicture_BClick(); });
  wire("MMenuMMenuDeletePicture1", [this] { DeletePicture_BClick(); });
  wire("Menu_Details1", [this] { Menu_Details1Click(Grid()->PopupCell()); });
  wire("MMenuRepairAlbum1", [this] { MMenuRepairAlbum1Click(); });
  wire("Menu_CompressAlbum", [this] { Menu_CompressAlbumClick(); });
  wire("Menu_CompressLocalAbum1", [this] { Menu_CompressLocalAbum1Click(); });
}

void TMain_F::WireThumbnailMouse() {
  // The thumbnail area never takes the focus from the navigation list, whose
  // key handler moves the selection: a focused scroll box would scroll.
  Picturepanel->setFocusPolicy(Qt::NoFocus);
  ui::InputHandlers& grid = ui::Events(Grid());
  grid.OnMouseDown = [this](QWidget*, ui::MouseButton button, ui::ShiftState shift, int x, int y) {
    const int cell = CellAtPoint(x, y);
    if (button != ui::mbLeft) return;
    press_cell_ = cell;
    double_press_ = (shift & ui::ssDouble) != 0;
  };
  grid.OnDblClick = [this](QWidget*) {
    if (press_cell_ != 0) ImageDblClick(press_cell_);
  };
  grid.OnMouseUp = [this](QWidget*, ui::MouseButton button, ui::ShiftState, int x, int y) {
    if (button == ui::mbLeft) {
      const int pressed = press_cell_;
      const bool click = !double_press_ && pressed != 0 && CellAtPoint(x, y) == pressed;
      press_cell_ = 0;
      double_press_ = false;
      if (click) ImageClick(pressed);
      if (pressed != 0) ImageMouseUp(pressed, button);
    } else if (const int cell = CellAtPoint(x, y); cell != 0) {
      ImageMouseUp(cell, button);
    }
  };
  grid.OnMouseMove = [this](QWidget*, ui::ShiftState shift, int, int) {
    if (press_cell_ != 0) ImageMouseMove(press_cell_, shift);
  };
  grid.OnEndDrag = [this](QWidget*, QWidget* target, int x, int y) {
    ImageEndDrag();
    // A release that came before the drag began, over the pressed cell,
    // is the click it would have been.
    const int pressed = press_cell_;
    press_cell_ = 0;
    if (target == nullptr && pressed != 0 && CellAtPoint(x, y) == pressed) {
      ImageClick(pressed);
      ImageMouseUp(pressed, ui::mbLeft);
    }
  };
  // A drop on a thumbnail is accepted and does nothing.
  grid.OnDragOver = [](QWidget*, QWidget*, int, int, ui::DragState, bool& accept) {
    accept = true;
  };
  grid.OnDragDrop = [this](QWidget*, QWidget*, int, int) { ThumbDragging = false; };
}

void TMain_F::WireDrops() {
  ui::InputHandlers& list = ui::Events(Section_L);
  list.OnDragOver = [](QWidget*, QWidget*, int, int, ui::DragState, bool& accept) {
    accept = true;
  };
  list.OnDragDrop = [this](QWidget*, QWidget* source, int x, int y) {
    if (source == Grid()) Section_LDragDrop(x, y);
  };
  ui::InputHandlers& tabs = ui::Events(PageControl1);
  tabs.OnDragOver = list.OnDragOver;
  tabs.OnDragDrop = [this](QWidget*, QWidget* source, int x, int y) {
    if (source == Grid()) PageControl1DragDrop(x, y);
  };
}

void TMain_F::WireKeys() {
  // The keys of the thumbnails go through the navigation list's handler:
  // the list and the window share it. These run first and hand on the rest.
  for (ui::InputHandlers* keys : {&ui::Events(Section_L), &Input()}) {
    keys->OnKeyDown = [this, next = keys->OnKeyDown](QWidget* sender, int& key,
                                                     ui::ShiftState shift) {
      if (Busy()) {
        key = 0;
        return;
      }
      if (PageControl1->PageCount() > 0) {
        if (key == ui::VK_DELETE) {
          if (ThumbsSelectedCount() > 0) DeletePicture_BClick();
          key = 0;
          return;
        }
        if (key == ui::VK_RETURN && ThumbsSelectedCount() == 1) {
          ModPicture_BClick();
          key = 0;
          return;
        }
        if (key >= ui::VK_LEFT && key <= ui::VK_DOWN) {
          ImageClickbyKeyBoard(key);
          key = 0;
          return;
        }
      }
      if (next) next(sender, key, shift);
    };
  }
}

int TMain_F::CellAtPoint(int x, int y) const {
  return Grid()->Geometry().ThumbCellAt(x, y);
}

int TMain_F::PicturesOnTab() const { return Records.GetPicturesCurrentPage() + 1; }

void TMain_F::ShowTab(int tab) {
  ClearImages();
  PageControl1->SetActivePageIndex(tab);
  Records.ActivePageIndex = tab;
  ShowThumbs(tab);
}

bool TMain_F::IsThumbSelected(int cell) const { return Grid()->IsThumbSelected(cell); }

int TMain_F::ThumbsSelectedCount() const {
  return editor::ThumbsSelectedCount(Grid()->FramesVisible());
}

void TMain_F::ImageClick(int cell) {
  if (ui::IsKeyDown(ui::VK_RBUTTON)) return;
  const bool new_cell = cell != LastThumb;
  LastThumb = cell;
  if (cell > PicturesOnTab() || cell > PictureCount()) return;
  if (!IsThumbSelected(cell)) {
    Grid()->SetSelected(cell, true);
    if (new_cell) ThumbDragging = false;
  } else if (!ThumbDragging) {
    Grid()->SetSelected(cell, false);
  }
}

void TMain_F::ImageMouseUp(int cell, ui::MouseButton button) {
  if (button == ui::mbRight || ThumbDragging) return;
  if (cell > PicturesOnTab() || cell > PictureCount()) return;
  if (ShiftDown()) {
    ImageTurnOnShiftHighLights(cell);
  } else if (!CtrlDown()) {
    ImageTurnOffAllHighLights(cell);
  }
}

void TMain_F::ImageTurnOffAllHighLights(int cell) {
  for (int n = 1; n <= Grid()->CellCount(); ++n)
    if (n != cell) Grid()->SetSelected(n, false);
}

void TMain_F::ImageTurnOnShiftHighLights(int cell) {
  int other = 0;
  for (int n = Grid()->CellCount(); n >= 1 && other == 0; --n)
    if (n != cell && IsThumbSelected(n)) other = n;
  // The whole range, however many places a page has.
  const int low = std::max(1, std::min(cell, other));
  const int high = std::min(Grid()->CellCount(), std::max(cell, other));
  for (int n = low; n <= high; ++n) Grid()->SetSelected(n, true);
}

void TMain_F::ImageClickbyKeyBoard(int key) {
  if (Busy()) return;
  int target = LastThumb;
  switch (key) {
    case ui::VK_LEFT: target -= 1; break;
    case ui::VK_RIGHT: target += 1; break;
    case ui::VK_DOWN: target += Thumbs.DisplayCountWidth; break;
    case ui::VK_UP: target -= Thumbs.DisplayCountWidth; break;
    default: return;
  }
  if (target > PictureCount()) return;
  const int tab = PageControl1->ActivePageIndex();
  if (target > PicturesOnTab()) {
    if (tab + 1 >= PageControl1->PageCount()) return;
    ShowTab(tab + 1);
    target = 1;
  } else if (target < 1) {
    if (tab <= 0) return;
    ShowTab(tab - 1);
    target = PicturesOnTab();
  }
  LastThumb = target;
  Grid()->SetSelected(target, !IsThumbSelected(target));
  if (ShiftDown()) {
    ImageTurnOnShiftHighLights(target);
  } else if (!CtrlDown()) {
    ImageTurnOffAllHighLights(target);
  }
}

void TMain_F::ImageDblClick(int cell) {
  if (Busy() || cell > PicturesOnTab()) return;
  LastThumb = cell;
  ImageTurnOffAllHighLights(cell);
  Grid()->SetSelected(cell, true);
  const int index = Records.RecordIDToPictureListID(cell);
  if (index >= 0 && OpenPicture) OpenPicture(index);
}

void TMain_F::ImageMouseMove(int cell, ui::ShiftState shift) {
  if (!(shift & ui::ssLeft) || !IsThumbSelected(cell)) return;
  if (ui::DragController::Instance().Source()) return;
  ThumbDragging = true;
  ui::BeginDrag(Grid(), false, 20);
}

void TMain_F::ImageEndDrag() { ThumbDragging = false; }

void TMain_F::Section_LDragDrop(int x, int y) {
  ThumbDragging = false;
  if (Busy()) return;
  // Only an item is a destination: a group header or the empty list is none.
  const ui::SectionListBox::Hit hit = Section_L->HitTest(x, y);
  if (hit.section < 0 || hit.item < 0) return;
  if (AddPictures) {
    AddPictures(1, Nav.CurrentGroupIndex, Nav.CurrentItemIndex,
                Records.TabCategory(PageControl1->ActivePageIndex()), GetSelectedThumbFileNames(),
                hit.section, hit.item, "");
  }
}

void TMain_F::PageControl1DragDrop(int x, int y) {
  ThumbDragging = false;
  if (Busy()) return;
  const int tab = PageControl1->IndexOfTabAt(x, y);
  if (tab < 0) return;  // the bar beside the tabs names no category
  if (AddPictures) {
    AddPictures(1, Nav.CurrentGroupIndex, Nav.CurrentItemIndex,
                Records.TabCategory(PageControl1->ActivePageIndex()), GetSelectedThumbFileNames(),
                Nav.CurrentGroupIndex, Nav.CurrentItemIndex, Records.TabCategory(tab));
  }
}

std::vector<std::string> TMain_F::GetSelectedThumbFileNames() {
  std::vector<std::string> names;
  const int tab = PageControl1->ActivePageIndex();
  for (const AList& e : Records.PictureList)
    if (e.TabIndex == tab && IsThumbSelected(e.PagePos))
      names.push_back(base::ExtractFileName(e.FileName));
  return names;
}

int TMain_F::SelectedThumbRecordID() {
  for (int n = Grid()->CellCount(); n >= 1; --n)
    if (IsThumbSelected(n)) return Records.RecordIDToPictureListID(n);
  return -1;
}

void TMain_F::ModPicture_BClick() {
  if (Busy()) return;
  const int selected = ThumbsSelectedCount();
  if (selected == 0) {
    ui::MessageBox("Please select thumb to view/modify.");
  } else if (selected > 1) {
    ui::MessageBox("Please select only one thumb to view/modify.");
  } else if (const int index = SelectedThumbRecordID(); index >= 0 && OpenPicture) {
    OpenPicture(index);
  }
}

bool TMain_F::ShownAlbumInSlot1() {
  // Other dialogs open other albums in slot 1: the shown one is put back first.
  const std::string album = GetSelectedAlbumFileName();
  return !album.empty() && AlbumOpen(album);
}

void TMain_F::DeletePicture_BClick() {
  if (Busy()) return;
  const int selected = ThumbsSelectedCount();
  if (selected == 0) {
    ui::MessageBox("Please select thumb(s) to delete.");
    return;
  }
  if (ui::MessageDlg("Are you sure that you want to delete the " + base::IntToStr(selected) +
                         " selected picture(s).",
                     ui::mtConfirmation, ui::mbYesNoCancel) != ui::mrYes) {
    return;
  }
  const bool album = Nav.ShowingAlbum;
  // A picture is never deleted from an album other than the one shown.
  if (album && !ShownAlbumInSlot1()) return;
  // Places are not renumbered before the loop ends, so each cell still
  // names its entry after others have left the list.
  for (int n = 1; n <= Grid()->CellCount(); ++n) {
    if (!IsThumbSelected(n)) continue;
    const int index = Records.RecordIDToPictureListID(n);
    if (index < 0) continue;
    const AList entry = Records.PictureList[static_cast<size_t>(index)];
    if (album) {
      Slots.AlbumDeletePicture(entry.Category, entry.FileName);
    } else {
      DatabaseDeleteThumb(entry.FileName);
    }
    Records.PictureList.erase(Records.PictureList.begin() + index);
  }
  // A drawing of the tab still running below stops: its list has changed.
  ++generation_;
  ClearImages();
  Records.PictureListResetRecords();
  ShowThumbs(PageControl1->ActivePageIndex());
}

void TMain_F::DatabaseDeleteThumb(const std::string& file_name) {
  const auto present = [&] {
    return base::FileExists(file_name) || base::DirectoryExists(file_name);
  };
  try {
    if (present()) base::DeleteFile(file_name);
  } catch (...) {
  }
  // The caption and notes stay while anything stands under the name.
  if (present()) return;
  engine::TSoloTable& t = Db.Thumbstable;
  try {
    // Exact: names differing in letter case are other files on Linux.
    if (!t.Locate("FILENAME", file_name, 0)) return;
    t.Edit();
    t.SetFieldValues("THUMB", "");
    t.SetFieldValues("NOTES", "");
    t.Post();
    if (t.Locate("FILENAME", file_name, 0)) t.Delete();
  } catch (...) {
    CancelPending(t);
  }
}

}  // namespace editor
