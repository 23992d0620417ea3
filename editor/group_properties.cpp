/*
 * Builds the dialog for one group's properties and reports how it ended through the form's Tag.
 * The constructor creates the controls and ties their events to the handlers below. The handlers
 * store nothing themselves: the values stay in the public controls, and Tag 1 tells the caller
 * that they were confirmed.
 */
#include "editor/group_properties.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/item_dialogs.h"
#include "platform/base/strings.h"

namespace editor {

TGroupProperties_F::TGroupProperties_F(QWidget* owner, TAlbumPrompts& prompts)
    : ui::Form(owner), prompts_(prompts) {
  SetDialogLook(*this, "Menu Group Properties", 364, 384);

  auto* layout = new QVBoxLayout(this);
  PageControl1 = new ui::PageControl(this);
  layout->addWidget(PageControl1, 1);
  QWidget* general = PageControl1->AddPage("General");
  auto* form = new QFormLayout(general);
  GroupName_T = new ui::Edit(general);
  GroupName_T->SetMaxLength(50);
  form->addRow("Name :", GroupName_T);
  Index_L = new ui::SpinEdit(general);
  Index_L->SetMinValue(0);
  form->addRow("Index :", Index_L);
  Description_Memo = new ui::Memo(general);
  form->addRow("Description :", Description_Memo);
  TextColor_B = new ui::ColorButton(general);
  form->addRow("Text Color :", TextColor_B);
  BGColor_B = new ui::ColorButton(general);
  form->addRow("BackGround Color :", BGColor_B);
  DefaultColors_B = new ui::Button(general, "Set Default");
  // With ClickFocus the button takes the focus from the mouse but is passed over by the Tab key.
  DefaultColors_B->setFocusPolicy(Qt::ClickFocus);
  DefaultColors_B->OnClick = [this](ui::Button*) { DefaultColors_BClick(); };
  form->addRow("", DefaultColors_B);

  ok_B = new ui::Button(this, "&OK");
  Cancel_B = new ui::Button(this, "&Cancel");
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  AddButtonRow(*layout, {ok_B, Cancel_B});
  setTabOrder(ok_B, GroupName_T);

  OnActivate = [this](ui::Form*) { FormActivate(); };
}

void TGroupProperties_F::FormActivate() {
  SetTag(0);
  if (!GroupName_T->Text().empty()) GroupName_T->SelectAll();
  GroupName_T->setFocus();
}

void TGroupProperties_F::ok_BClick() {
  // A name of three blanks trims to an empty text and is refused; the early return leaves the
  // dialog open with Tag still 0.
  if (base::Trim(GroupName_T->Text()).empty()) {
    prompts_.Message(TAlbumPrompts::Box::Info, "Name must be completed before saving.");
    GroupName_T->setFocus();
    return;
  }
  SetTag(1);
  Close();
}

void TGroupProperties_F::Cancel_BClick() {
  Description_Memo->SetText("");
  SetTag(0);
  Close();
}

// Changes the two colour buttons only; like other edits, the colours count only once OK is
// pressed.
void TGroupProperties_F::DefaultColors_BClick() {
  TextColor_B->SetColor(ui::clWindowText);
  BGColor_B->SetColor(ui::clWindow);
}

}  // namespace editor
