// The album and folder item commands of the main window: add or attach,
// modify (also from one group into another) and detach. Detaching removes
// the item's row only; the album file or the folder stays on disk.
#include <optional>

#include "editor/album_form.h"
#include "editor/album_schema.h"
#include "editor/folder_form.h"
#include "editor/group_entries.h"
#include "editor/item_dialogs.h"
#include "editor/main_window.h"
#include "editor/shared/ui_procedures.h"
#include "platform/base/strings.h"
#include "platform/ui/section_list_box.h"

namespace editor {

namespace {

// Adds, edits, moves and detaches the items of navigation groups as rows of MenuItemsTable.
// AddItem and ModifyItem drive the album and the folder dialog alike through ItemDialog, write the
// row once the dialog is confirmed, and end in ShowItem, which reloads the list and selects the
// item. A row is found by SECTIONID and ITEMID; ITEMID counts from 0 within a group without gaps,
// which the position limits rely on. kItemIndex is the table index that ModifyItem switches off
// while it rewrites these two fields and selects again afterwards.
constexpr const char* kItemIndex = "SECTITEM";

// The fields both item dialogs share.
struct ItemDialog {
  ui::Form& Form;
  int& PathLimit;
  ui::ComboBox& Groups;
  ui::Edit& Name;
  ui::Edit& Path;
  ui::SpinEdit& Position;
  ui::Memo& Notes;
};

// The initializers must keep the member order of ItemDialog. Name and Path have the same type, so
// a swap would still compile and put names into LOC.
ItemDialog Fields(TAlbum_F& d) {
  return {d, d.PathLimit, *d.Section_L, *d.Name_T, *d.Path_T, *d.Index_L, *d.Description_Memo};
}
ItemDialog Fields(TFolder_F& d) {
  return {d, d.PathLimit, *d.Section_L, *d.Name_T, *d.Path_T, *d.Index_L, *d.Description_Memo};
}

// What LOC holds in the program database in use (an older one holds less).
int PathLimit(TProgramDatabase& db) {
  const int size = LocFieldSize(db.MenuItemsTable);
  return size > 0 ? size : kLocSize;
}

// Success leaves the table's cursor on the row, and the callers read or edit that row right after.
bool LocateItem(engine::TSoloTable& t, int group, int item) {
  return t.Locate("SECTIONID;ITEMID", base::Variant::Array({group, item}), data::loCaseInsensitive);
}

}  // namespace

namespace {

// One entry per group in SECTIONID order, the item's own group with its
// position (own_group -1: none).
void FillGroupChoice(TProgramDatabase& db, ui::ComboBox& groups, int own_group, int own_item) {
  groups.Clear();
  engine::TSoloTable& s = db.MenuSectionsTable;
  // Callers use the combo box index as the SECTIONID, so each row gets an entry, even one with a
  // null caption; a skipped row would shift the later groups.
  for (s.First(); !s.Eof(); s.Next()) {
    const int id = s.FieldByName("SECTIONID").AsInteger();
    const base::Variant caption = s.FieldValues("CAPTION");
    const std::optional<int> own = id == own_group ? std::optional<int>(own_item) : std::nullopt;
    groups.AddItem(GroupEntry(caption.IsNull() ? "" : caption.AsString(),
                              db.DatabaseGetHighestItemID(id), own));
  }
}

}  // namespace

// The expanded states are read from the old list before LoadList refills it. Busy is cleared
// before the click is passed on, so that Nav gets it as from an idle window.
void TMain_F::ShowItem(int group, int item) {
  SaveSectionStates();
  LoadList();
  Section_L->SelectItem(group, item);
  SetBusy(false);
  Nav.Section_LSubItemClick(*this, group, item);
}

void TMain_F::AddItem(ItemKind kind, const std::string& caption) {
  if (Busy()) return;
  try {
    if (Db.MenuSectionsTable.RecordCount() == 0) {
      Prompts.Message(TAlbumPrompts::Box::Info,
                      kind == ItemKind::Album ? "Please add new menu group before attaching album."
                                              : "Please add new group before attaching directory.");
      return;
    }
  } catch (...) {
    return;
  }
  ItemDialog d = kind == ItemKind::Album ? Fields(AlbumForm()) : Fields(FolderForm());
  try {
    FillGroupChoice(Db, d.Groups, -1, -1);
    d.Groups.SetItemIndex(Nav.CurrentGroupIndex);
    d.Form.SetCaption(caption);
  } catch (...) {
  }
  try {
    d.Name.SetText("");
    d.Path.SetText("");
    if (kind == ItemKind::Album) {
      AlbumForm().password1_T->SetText("");
      AlbumForm().password2_T->SetText("");
    }
    // Highest id plus one is the append position: items 0 to 4 give 5 and a range of 0 to 5. For
    // an empty group -1 gives 0, a single choice, so the field is disabled.
    const int end = Db.DatabaseGetHighestItemID(Nav.CurrentGroupIndex) + 1;
    d.Position.SetMinValue(0);
    d.Position.SetMaxValue(end);
    d.Position.SetValue(end);
    d.Position.setEnabled(end != 0);
  } catch (...) {
  }
  d.PathLimit = PathLimit(Db);
  if (ShowCommandDialog(d.Form)) {
    SetBusy(true);
    try {
      const int group = d.Groups.ItemIndex();
      if (group >= 0) {
        // Computed afresh, as the user may have chosen another group than the preset one: a
        // highest id of 1 there makes the limit 2.
        const int end = Db.DatabaseGetHighestItemID(group) + 1;
        const int placed =
            Nav.InsertItem(group, kind == ItemKind::Album ? kItemAlbum : kItemFolder,
                           base::Trim(d.Name.Text()), base::Trim(d.Path.Text()),
                           StoredNotes(d.Notes.Text()), ClampPosition(d.Position.Value(), end));
        if (placed >= 0) ShowItem(group, placed);
      }
    } catch (...) {
    }
  }
  // Reached on cancel and after a failure as well, so no notes or group entries stay in the reused
  // dialog.
  d.Notes.SetText("");
  d.Groups.Clear();
  SetBusy(false);
}

void TMain_F::SubMenu_AddAlbum(bool attach) {
  AddItem(ItemKind::Album, attach ? "Attach Album" : "New Album");
}
void TMain_F::MMenu_NewAlbumClick() { SubMenu_AddAlbum(false); }
void TMain_F::SubMenu_AddNewAlbumClick() { SubMenu_AddAlbum(true); }
void TMain_F::Submenu_AttachDirectoryClick() { AddItem(ItemKind::Folder, "Attach Folder"); }

void TMain_F::ModifyItem(ItemKind kind) {
  if (Busy()) return;
  if (kind == ItemKind::Album) ProcessMessages();
  engine::TSoloTable& t = Db.MenuItemsTable;
  // Not const: both follow the row through the moves below, so ShowItem selects it at its final
  // place.
  int group = Nav.CurrentGroupIndex;
  int item = Nav.CurrentItemIndex;
  try {
    if (Db.MenuSectionsTable.RecordCount() == 0) return;
    if (kind == ItemKind::Album) {
      // The dialog's category and password pages work on the album in slot 1.
      if (!LocateItem(t, group, item) || t.FieldByName("TYPE").AsInteger() != kItemAlbum) return;
      Nav.ShowingAlbum = true;
      if (!AlbumOpen(t.FieldByName("LOC").AsString()) || !Slots.Slot1.IsOpen()) return;
    }
  } catch (...) {
    return;
  }
  ItemDialog d = kind == ItemKind::Album ? Fields(AlbumForm()) : Fields(FolderForm());
  try {
    FillGroupChoice(Db, d.Groups, group, item);
    d.Groups.SetItemIndex(group);
    if (kind == ItemKind::Album) {
      AlbumForm().password1_T->SetText("");
      AlbumForm().password2_T->SetText("");
    }
    // Filling the group choice and opening the album may have moved the cursor, so the row is
    // located again before it is read.
    if (!LocateItem(t, group, item)) return;
    d.Form.SetCaption(kind == ItemKind::Album ? "Modify Album" : "Modify Folder");
    d.Name.SetText(t.FieldByName("CAPTION").AsString());
    d.Path.SetText(t.FieldByName("LOC").AsString());
    d.Position.SetValue(item);
    const base::Variant notes = t.FieldValues("DESC");
    d.Notes.SetText(notes.IsNull() ? "" : notes.AsString());
  } catch (...) {
    return;
  }
  d.PathLimit = PathLimit(Db);
  if (ShowCommandDialog(d.Form)) {
    SetBusy(true);
    try {
      if (LocateItem(t, group, item)) {
        t.Edit();
        t.SetFieldValues("CAPTION", base::Trim(d.Name.Text()));
        t.SetFieldValues("LOC", base::Trim(d.Path.Text()));
        t.SetFieldValues("DESC", StoredNotes(d.Notes.Text()));
        t.Post();
        d.Notes.SetText("");
        const int chosen = d.Groups.ItemIndex();
        if (chosen >= 0 && chosen != group) {
          // Out of the old group from its last place, so the old group's
          // numbering stays contiguous, then in at the end of the new one.
          const int last = Db.DatabaseGetHighestItemID(group);
          // With items 0 to 4, item 1 is moved to 4 and leaves from there, so 0 to 3 remain.
          if (item != last) Nav.DatabaseMenuItemMove(group, item, last);
          const int end = Db.DatabaseGetHighestItemID(chosen) + 1;
          // Both key fields change while no index is selected. The catch block selects kItemIndex
          // again too, so a failure halfway does not leave the table without it.
          t.SetIndexName("");
          if (LocateItem(t, group, last)) {
            t.Edit();
            t.SetFieldValues("SECTIONID", chosen);
            t.SetFieldValues("ITEMID", end);
            t.Post();
          }
          t.SetIndexName(kItemIndex);
          group = chosen;
          item = end;
        }
        // The item already counts in this group, so the limit is the highest id, not one more.
        // Arriving at 3 behind items 0 to 2 with position 1 chosen, it is moved from 3 to 1.
        const int position = ClampPosition(d.Position.Value(), Db.DatabaseGetHighestItemID(group));
        if (position != item) {
          Nav.DatabaseMenuItemMove(group, item, position);
          item = position;
        }
        ShowItem(group, item);
      }
    } catch (...) {
      CancelPending(t);
      try {
        t.SetIndexName(kItemIndex);
      } catch (...) {
      }
    }
  }
  SetBusy(false);
}

void TMain_F::Submenu_ModifyAlbumClick() { ModifyItem(ItemKind::Album); }
void TMain_F::Submenu_ModifyFolderClick() { ModifyItem(ItemKind::Folder); }

void TMain_F::DetachItem(ItemKind kind) {
  if (Busy()) return;
  try {
    const int group = Nav.CurrentGroupIndex;
    const int item = Nav.CurrentItemIndex;
    // A selection from before a rebuild may name no item any more.
    if (group < 0 || group >= Section_L->SectionCount() || item < 0 ||
        item >= Section_L->Section(group).ItemCount()) {
      return;
    }
    const std::string text = "Are you sure you want to detach " +
                             base::Quoted(Section_L->Section(group).Item(item)) +
                             (kind == ItemKind::Album ? " album." : " folder.");
    if (CenteredMessageDlg(text, ui::mtConfirmation, ui::mbYesNo, 0) != ui::mrYes) return;
    SetBusy(true);
    Nav.RemoveItem(group, item);
    // The list still shows the old items, but detaching changes no group, so its flags still fit;
    // they must be taken before LoadList refills it.
    SaveSectionStates();
    LoadList();
  } catch (...) {
  }
  SetBusy(false);
}

void TMain_F::Submenu_DetachAlbumClick() { DetachItem(ItemKind::Album); }
void TMain_F::Submenu_DetachDirectoryClick() { DetachItem(ItemKind::Folder); }

}  // namespace editor
