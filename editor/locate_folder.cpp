/*
 * Lets the user pick a folder by keeping one text, the status bar's panel, up to date from two
 * sources, the combo's path and the list's selection, whichever changed last. ChosenFolder reads
 * that text back, so the display is also the result. OK and Cancel only set the Tag and close the
 * form. A name dialog created together with the form serves the button that makes a folder.
 */
#include "editor/locate_folder.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/category_names.h"
#include "editor/name_dialogs.h"
#include "editor/shared/ui_procedures.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/input_events.h"

namespace editor {

TLocateFolder_F::TLocateFolder_F(QWidget* owner, TAlbumPrompts& prompts)
    : ui::Form(owner),
      SingleInput(std::make_unique<TSingleInput_F>(this, prompts)),
      prompts_(prompts) {
  SetCaption("Locate Folder");
  SetBorderStyle(ui::bsSingle);
  SetClientWidth(430);
  SetClientHeight(244);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  DriveView = new ui::DirTreeCombo(this);
  DriveView->SetTreeHeight(240);
  SpeedButton1 = new ui::SpeedButton(this, "Up One Level");
  SpeedButton1->setText("Up");
  SpeedButton2 = new ui::SpeedButton(this, "Create Folder");
  SpeedButton2->setText("New");
  for (ui::SpeedButton* b : {SpeedButton1, SpeedButton2}) b->SetFlat(true);
  top->addWidget(DriveView, 1);
  top->addWidget(SpeedButton1);
  top->addWidget(SpeedButton2);
  layout->addLayout(top);
  FilelistView = new ui::FileListView(this);
  // A mask no ordinary file matches: only folders are listed.
  FilelistView->SetMask("*.zzxxzs");
  FilelistView->SetMultiSelect(false);
  DriveView->SetFileList(FilelistView);
  layout->addWidget(FilelistView, 1);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->AddPanel(400);
  auto* buttons = new QHBoxLayout;
  ok_B = new ui::Button(this, "&OK");
  Cancel_B = new ui::Button(this, "&Cancel");
  buttons->addWidget(StatusBar1, 1);
  buttons->addWidget(ok_B);
  buttons->addWidget(Cancel_B);
  layout->addLayout(buttons);

  DriveView->OnPathChange = [this](ui::DirTreeCombo*) { DriveViewPathChange(); };
  ui::Events(DriveView).OnClick = [this](QWidget*) { DriveView->DropDown(); };
  FilelistView->OnItemChange = [this](ui::FileListView*) { FilelistViewItemChange(); };
  SpeedButton1->OnClick = [this](ui::SpeedButton*) { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this](ui::SpeedButton*) { SpeedButton2Click(); };
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  OnActivate = [this](ui::Form*) { FormActivate(); };
}

// Defined here because the header only declares TSingleInput_F, and unique_ptr needs the complete
// type to delete it.
TLocateFolder_F::~TLocateFolder_F() = default;

std::string TLocateFolder_F::ChosenFolder() const {
  const std::string text = StatusBar1->PanelText(0);
  // Drops the blank that the handlers put in front: " /home/a" gives "/home/a". An empty text is
  // returned as it is, since substr(1) would throw on it.
  return text.empty() ? text : text.substr(1);
}

void TLocateFolder_F::FormActivate() {
  DriveView->setFocus();
  // Reset at each activation, so that closing by the close box, which sets no Tag here, does not
  // repeat an earlier OK.
  SetTag(0);
  // Called directly so that the panel starts from the combo's folder even when its path has not
  // changed.
  DriveViewPathChange();
}

void TLocateFolder_F::DriveViewPathChange() {
  StatusBar1->SetPanelText(0, " " + DriveView->SelectedPath());
}

void TLocateFolder_F::FilelistViewItemChange() {
  const std::vector<ui::ExplorerEntry> chosen = FilelistView->SelectedEntries();
  // An empty selection leaves the panel alone, so the folder shown last remains the choice.
  if (!chosen.empty()) StatusBar1->SetPanelText(0, " " + chosen.front().path);
}

void TLocateFolder_F::SpeedButton1Click() {
  // A failed step up is ignored and the dialog stays open.
  try {
    FilelistView->Up();
  } catch (...) {
  }
}

void TLocateFolder_F::SpeedButton2Click() {
  TSingleInput_F& input = *SingleInput;
  input.SetCaption("Create Folder");
  // The name dialog is reused, so the name typed last time has to be cleared.
  input.Name_T->SetText("");
  input.Name_T->SetMaxLength(50);
  CenterFormOver(input, *this);
  ui::App().ProcessMessages();
  input.ShowModal();
  ui::App().ProcessMessages();
  if (input.Tag() != 1) return;
  try {
    const std::string name = base::Trim(input.Name());
    // Tested before the name is joined to the parent, so that the new folder lands directly inside
    // it.
    if (!IsSinglePathComponent(name)) {
      prompts_.Message(TAlbumPrompts::Box::Info, kInvalidName);
      return;
    }
    // The parent is the combo's folder, not the entry selected in the list.
    const std::string parent = DriveView->SelectedPath();
    const std::string folder = base::IncludeTrailingSlash(parent) + name;
    // The list of drives is no folder to make one in.
    if (parent == ui::kDrivesRoot || !base::DirectoryExists(parent) || !base::CreateDir(folder)) {
      prompts_.Message(TAlbumPrompts::Box::Info, "Cannot create " + folder + ".");
      return;
    }
    FilelistView->Refresh();
  } catch (...) {
  }
}

void TLocateFolder_F::ok_BClick() {
  // Set before Close, because the Tag is how the code that showed the dialog learns of the OK.
  SetTag(1);
  Close();
}

void TLocateFolder_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

}  // namespace editor
