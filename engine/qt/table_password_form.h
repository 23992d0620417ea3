// The "Table authentication" form: the engine's question for the password
// of an encrypted table that it cannot open with the password it has.
//
// One form per question: created, emptied, titled, shown modally and freed.
// OK stores the typed text, cut to kMaxPasswordLength characters (and never
// past a character that would not fit the table's 255 bytes), as the table
// manager's password; Cancel, Esc or the close box leave the manager's
// password as it was. The caller checks the password and asks again.
#pragma once

#include <cstddef>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace engine {

class TSoloDataManager;

class TPassDialog : public ui::Form {
 public:
  explicit TPassDialog(QWidget* owner = nullptr);

  static constexpr size_t kMaxPasswordLength = 255;

  ui::Label* lbName;
  ui::Label* Label1;
  ui::Edit* Pass;
  ui::Button* cbOk;
  ui::Button* cbCancel;
  TSoloDataManager* DataManager = nullptr;

  void cbOkClick();
};

// At most `limit` characters of UTF-8 text, and at most `limit` bytes, cut
// at a character's boundary.
std::string CutPassword(const std::string& text, size_t limit);

// Shows the form for the manager's table, titled `title`; true after OK.
bool AskTablePasswordDialog(TSoloDataManager& manager, const std::string& title);
// Installs the form as the engine's table-password question.
void InstallTablePasswordDialog();

}  // namespace engine
