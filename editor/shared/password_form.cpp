/*
 * Builds the dialog in code and connects its controls to the methods below. A button click, Enter
 * and Esc all end in Close, and OK_BClick is the one place that sets Tag to 1.
 */
#include "editor/shared/password_form.h"

#include "platform/base/strings.h"
#include "platform/ui/font.h"
#include "platform/ui/input_events.h"

namespace editor {

TPassword_F::TPassword_F(QWidget* owner) : ui::Form(owner) {
  SetCaption("Album Password Protection");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetFont(ui::MakeFont("Arial", -12));
  SetClientWidth(271);
  SetClientHeight(101);
  Label1 = new ui::Label(this, "Password :");
  Label1->setGeometry(16, 20, 60, 16);
  Password_T = new ui::Edit(this);
  Password_T->setGeometry(84, 16, 170, 22);
  Password_T->SetMaxLength(kMaxPasswordLength);
  Password_T->SetPasswordChar('#');
  OK_B = new ui::Button(this, "&OK");
  OK_B->setGeometry(56, 60, 75, 25);
  Cancel_B = new ui::Button(this, "&Cancel");
  Cancel_B->setGeometry(140, 60, 75, 25);

  OnActivate = [this](ui::Form*) { FormActivate(); };
  Password_T->OnChange = [this](ui::Edit*) { Password_TChange(); };
  ui::Events(Password_T).OnKeyPress = [this](QWidget*, char& key) { Password_TKeyPress(key); };
  OK_B->OnClick = [this](ui::Button*) { OK_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
}

void TPassword_F::FormActivate() {
  Password_T->SetText("");
  // Set here directly, so that the button's state does not depend on whether SetText raises
  // OnChange.
  OK_B->setEnabled(false);
  Password_T->setFocus();
  SetTag(0);
}

// Blanks alone do not enable OK, but the edit's text itself stays untrimmed for the caller.
void TPassword_F::Password_TChange() { OK_B->setEnabled(!base::Trim(Password_T->Text()).empty()); }

void TPassword_F::Password_TKeyPress(char& key) {
  if (key == '\r') {
    key = 0;
    // OK_BClick is called past the button, so its enabled state must be asked here; otherwise
    // Enter would accept an empty password.
    if (OK_B->isEnabled()) OK_BClick();
  } else if (key == 27) {
    key = 0;
    Close();
  }
}

void TPassword_F::OK_BClick() {
  SetTag(1);
  Close();
}

void TPassword_F::Cancel_BClick() { Close(); }

}  // namespace editor
