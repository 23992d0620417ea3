/*
 * Asks for a table's password in a modal form and hands the typed text to the table manager.
 * AskTablePasswordDialog ties a new form to one manager, and the OK handler stores the shortened
 * text there. InstallTablePasswordDialog makes this the question the engine asks.
 */
#include "engine/qt/table_password_form.h"

#include "engine/table_manager/data_manager.h"
#include "engine/table_manager/table_password.h"
#include "platform/ui/font.h"

namespace engine {

TPassDialog::TPassDialog(QWidget* owner) : ui::Form(owner) {
  setObjectName("PassDialog");
  SetCaption("Table authentication");
  SetBorderStyle(ui::bsDialog);
  SetClientWidth(216);
  SetClientHeight(118);
  SetPosition(ui::poScreenCenter);
  SetFont(ui::MakeFont("MS Sans Serif", 0, 0, 8));
  lbName = new ui::Label(this);
  lbName->setGeometry(8, 8, 193, 16);
  lbName->SetAlignment(ui::taCenter);
  Label1 = new ui::Label(this, "Password:");
  Label1->setGeometry(8, 36, 60, 16);
  Pass = new ui::Edit(this);
  Pass->setGeometry(72, 32, 130, 21);
  Pass->SetPasswordChar('*');
  cbOk = new ui::Button(this, "OK");
  cbOk->setGeometry(8, 72, 75, 25);
  cbOk->SetDefault(true);
  cbOk->SetModalResult(ui::mrOk);
  cbCancel = new ui::Button(this, "Cancel");
  cbCancel->setGeometry(128, 72, 75, 25);
  cbCancel->SetModalResult(ui::mrCancel);
  cbCancel->SetCancel(true);
  // The edit first in the tab order.
  setTabOrder(Pass, cbOk);
  setTabOrder(cbOk, cbCancel);
  cbOk->OnClick = [this](ui::Button*) { cbOkClick(); };
  // Puts the focus in the edit at each activation, so typing can start without a click.
  OnActivate = [this](ui::Form*) { Pass->setFocus(); };
}

void TPassDialog::cbOkClick() {
  // The pointer is null until the caller sets it after construction; without a manager the typed
  // text is dropped.
  if (DataManager) DataManager->SetPassword(CutPassword(Pass->Text(), kMaxPasswordLength));
}

// Advances one whole character at a time, and end stays at the last boundary that fits. With 200
// two-byte characters and a limit of 255 it stops at 254 bytes, because the next character would
// end at 256.
std::string CutPassword(const std::string& text, size_t limit) {
  size_t end = 0, characters = 0;
  while (end < text.size() && characters < limit) {
    // A lead byte and its continuation bytes (10xxxxxx) make one character.
    size_t next = end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    if (next > limit) break;
    end = next;
    ++characters;
  }
  return text.substr(0, end);
}

bool AskTablePasswordDialog(TSoloDataManager& manager, const std::string& title) {
  TPassDialog dialog;
  dialog.Pass->SetText("");
  dialog.DataManager = &manager;
  dialog.lbName->SetCaption(title);
  // True says only that OK was chosen, not that the password fits the table.
  return dialog.ShowModal() == ui::mrOk;
}

void InstallTablePasswordDialog() { SetAskTablePassword(AskTablePasswordDialog); }

}  // namespace engine
