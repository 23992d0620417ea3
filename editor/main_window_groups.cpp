// The group commands of the main window and the dialogs of the group and
// item commands, made at their first use.
#include "editor/album_form.h"
#include "editor/folder_form.h"
#include "editor/group_entries.h"
#include "editor/group_properties.h"
#include "editor/item_dialogs.h"
#include "editor/main_window.h"
#include "editor/shared/ui_procedures.h"
#include "platform/base/strings.h"
#include "platform/ui/menus.h"
#include "platform/ui/section_list_box.h"

namespace editor {

// Creates, edits and removes navigation groups, and builds the three dialogs that the group and
// item commands share. A handler returns at once while Busy() is true, checks its group index or
// fills a dialog, asks the user, and then holds the busy state around its writes.
// SaveSectionStates has to come before LoadList, because the expanded states are read from the
// list that LoadList refills. The album dialog's callback captures the main window by reference,
// so the window must outlive the dialogs.
struct TMain_F::TGroupForms {
  explicit TGroupForms(TMain_F& main)
      : Group(&main, main.Prompts),
        Album(&main, main.Slots, main.Prompts),
        Folder(&main, main.Prompts) {
    Album.OnProgressText = [&main](const std::string& text) {
      main.StatusBar->SetPanelText(1, text);
      main.ProcessMessages();
    };
  }
  TGroupProperties_F Group;
  TAlbum_F Album;
  TFolder_F Folder;
};

// Asking for one dialog builds all three, and later calls return the same objects, so control
// contents carry over to the next showing unless a command resets them. make_shared fixes the
// deleter here, where TGroupForms is a complete type.
TMain_F::TGroupForms& TMain_F::GroupForms() {
  if (!group_forms_) group_forms_ = std::make_shared<TGroupForms>(*this);
  return *group_forms_;
}

TGroupProperties_F& TMain_F::GroupProperties() { return GroupForms().Group; }
TAlbum_F& TMain_F::AlbumForm() { return GroupForms().Album; }
TFolder_F& TMain_F::FolderForm() { return GroupForms().Folder; }

void TMain_F::WireGroupCommands() {
  // A name with no matching menu item is skipped. The handler copies the member pointer, so it
  // stays valid after this function returns.
  const auto wire = [this](const char* name, void (TMain_F::*command)()) {
    if (auto* item = findChild<ui::MenuItem*>(name))
      item->OnClick = [this, command](ui::MenuItem*) { (this->*command)(); };
  };
  wire("MainMenu_NewGroup", &TMain_F::SubMenu_GroupNewClick);
  wire("SubMenu_GroupNew", &TMain_F::SubMenu_GroupNewClick);
  wire("SubMenu_GroupProperties", &TMain_F::SubMenu_GroupPropertiesClick);
  wire("SubMenu_GroupRemove", &TMain_F::SubMenu_GroupRemoveClick);
  wire("MainMenu_NewAlbum", &TMain_F::MMenu_NewAlbumClick);
  wire("MainMenu_AttachAlbum1", &TMain_F::SubMenu_AddNewAlbumClick);
  wire("MainMenu_AttachFolder", &TMain_F::Submenu_AttachDirectoryClick);
  wire("MainMenu_DetachAlbum", &TMain_F::Submenu_DetachAlbumClick);
  wire("MainMenu_DetachFolder", &TMain_F::Submenu_DetachDirectoryClick);
  wire("Submenu_ModifyAlbum", &TMain_F::Submenu_ModifyAlbumClick);
  wire("Submenu_ModifyFolder", &TMain_F::Submenu_ModifyFolderClick);
}

// Flag k belongs to the section at list position k: three groups with the second one open give
// false, true, false. An empty list saves an empty vector.
void TMain_F::SaveSectionStates() {
  std::vector<bool> expanded;
  for (int k = 0; k < Section_L->SectionCount(); ++k)
    expanded.push_back(Section_L->Section(k).State() == ui::lssExpanded);
  Db.DatabaseSaveMenuSectionState(expanded);
}

// The verdict is the dialog's Tag, not the result of ShowModal: 1 tells the caller to go on,
// anything else to drop the input.
bool TMain_F::ShowCommandDialog(ui::Form& dialog) {
  CenterFormOver(dialog, *this);
  ProcessMessages();
  dialog.ShowModal();
  ProcessMessages();
  return dialog.Tag() == 1;
}

void TMain_F::SubMenu_GroupNewClick() {
  if (Busy()) return;
  TGroupProperties_F& d = GroupProperties();
  int count = 0;
  try {
    d.GroupName_T->SetText("");
    count = Db.MenuSectionsTable.RecordCount();
    // A new group may also go behind the last one, so the range ends at count: three groups allow
    // 0 to 3, with 3, the append position, preset.
    d.Index_L->SetMinValue(0);
    d.Index_L->SetMaxValue(count);
    d.Index_L->SetValue(count);
    d.TextColor_B->SetColor(ui::clWindowText);
    d.BGColor_B->SetColor(ui::clWindow);
    d.Description_Memo->SetText("");
  } catch (...) {
    return;
  }
  if (!ShowCommandDialog(d)) return;
  SetBusy(true);
  try {
    SaveSectionStates();
    Nav.InsertGroup(d.GroupName_T->Text(), ui::ColorToString(d.BGColor_B->Color()),
                    ui::ColorToString(d.TextColor_B->Color()),
                    StoredNotes(d.Description_Memo->Text()),
                    ClampPosition(d.Index_L->Value(), count));
    d.Description_Memo->SetText("");
    LoadList();
  } catch (...) {
  }
  SetBusy(false);
}

void TMain_F::SubMenu_GroupPropertiesClick() {
  if (Busy()) return;
  engine::TSoloTable& s = Db.MenuSectionsTable;
  const int group = Nav.CurrentGroupIndex;
  int count = 0;
  try {
    count = s.RecordCount();
  } catch (...) {
  }
  // A group index left from before a rebuild may name no group any more.
  if (count == 0 || group < 0 || group >= Section_L->SectionCount()) return;
  TGroupProperties_F& d = GroupProperties();
  try {
    if (s.Locate("SECTIONID", group, data::loCaseInsensitive)) {
      d.GroupName_T->SetText(s.FieldByName("CAPTION").AsString());
      d.Index_L->SetMinValue(0);
      // An existing group can move within the present places alone, hence count - 1: with three
      // groups the range is 0 to 2.
      d.Index_L->SetMaxValue(count - 1);
      d.Index_L->SetValue(group);
      const base::Variant desc = s.FieldValues("DESC");
      d.Description_Memo->SetText(desc.IsNull() ? "" : desc.AsString());
    }
  } catch (...) {
  }
  // The colours as the list shows them, not as stored.
  d.TextColor_B->SetColor(Section_L->Section(group).FontColor());
  d.BGColor_B->SetColor(Section_L->Section(group).Color());
  if (!ShowCommandDialog(d)) return;
  SetBusy(true);
  try {
    SaveSectionStates();
    // Looked up again, since the table's cursor may have moved while the modal dialog was open and
    // the section states were saved.
    if (s.Locate("SECTIONID", group, data::loCaseInsensitive)) {
      s.Edit();
      s.SetFieldValues("CAPTION", d.GroupName_T->Text());
      s.SetFieldValues("DESC", StoredNotes(d.Description_Memo->Text()));
      s.SetFieldValues("FCOLOR", ui::ColorToString(d.TextColor_B->Color()));
      s.SetFieldValues("BCOLOR", ui::ColorToString(d.BGColor_B->Color()));
      s.Post();
      d.Description_Memo->SetText("");
      const int position = ClampPosition(d.Index_L->Value(), count - 1);
      if (position != group) Nav.DatabaseMenuGroupMove(group, position);
    }
  } catch (...) {
    CancelPending(s);
  }
  // Outside the try block, so the list is reloaded after a failed write too and shows what the
  // table holds.
  LoadList();
  SetBusy(false);
}

void TMain_F::SubMenu_GroupRemoveClick() {
  if (Busy()) return;
  try {
    const int group = Nav.CurrentGroupIndex;
    const int count = Db.MenuSectionsTable.RecordCount();
    if (group < 0 || group >= count || group >= Section_L->SectionCount()) return;
    // Any item of the group, not only one at position 0: with broken
    // numbering a later group would inherit the items of a deleted one.
    if (Db.MenuItemsTable.Locate("SECTIONID", group, 0)) {
      Prompts.Message(TAlbumPrompts::Box::Info,
                      "Please remove Menu Items before deleting Menu Group");
      return;
    }
    if (CenteredMessageDlg("Are you sure you want to remove " +
                               base::Quoted(Section_L->Section(group).Caption()) + ".",
                           ui::mtConfirmation, ui::mbYesNo, 0) != ui::mrYes) {
      return;
    }
    // Set after the last early return: those leave without passing the SetBusy(false) at the end,
    // while an exception from here on still reaches it.
    SetBusy(true);
    SaveSectionStates();
    Nav.RemoveGroup(group);
    LoadList();
  } catch (...) {
  }
  SetBusy(false);
}

}  // namespace editor
