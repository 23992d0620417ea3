/*
 * Checks the password form at three levels: the text cutting alone, the form against a bare table
 * manager, and the installed form during the repair of an encrypted table. Since the form is modal
 * and blocks its caller, a timer-driven helper answers it from a prepared script and records what
 * it showed. The tests then compare the recorded titles and layout with the resulting password or
 * repair outcome.
 */
#include "engine/qt/table_password_form.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/database/database.h"
#include "engine/dataset/solo_table.h"
#include "engine/engine_state.h"
#include "engine/table_manager/data_manager.h"
#include "engine/table_manager/data_manager_owner.h"
#include "engine/table_manager/table_password.h"
#include "engine/tests/album_tables.h"
#include "platform/ui/tests/test_application.h"
#include "storage/files/solo_plain_file_system.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

// Answers every "Table authentication" form that comes up from a script:
// a text is typed and OK clicked, nullopt clicks Cancel; an empty script
// closes the form with its close box. Records what each form showed.
class Answerer {
 public:
  // The timer has to run before the form is shown: ShowModal does not return until the form
  // closes, and Poll gets its turn from the event loop running meanwhile.
  explicit Answerer(std::deque<std::optional<std::string>> answers) : answers_(std::move(answers)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  std::vector<std::string> titles;
  bool designed = true;  // every form showed the designed layout, emptied

 private:
  void Poll() {
    // The cast gives null when no modal widget is up or when it is another kind, and that tick
    // then does nothing.
    auto* form = dynamic_cast<TPassDialog*>(QApplication::activeModalWidget());
    // Marked on the form itself: the next one may be made at its address.
    if (!form || !form->isVisible() || form->property("answered").toBool()) return;
    // Set before any click, so a later tick that still finds this form visible does not use up a
    // second answer.
    form->setProperty("answered", true);
    titles.push_back(form->lbName->Caption());
    // Once false it stays false, so one wrong form among several still fails the check.
    designed = designed && form->Caption() == "Table authentication" &&
               form->ClientWidth() == 216 && form->ClientHeight() == 118 &&
               form->Label1->Caption() == "Password:" && form->Pass->Text().empty() &&
               form->Pass->echoMode() == QLineEdit::Password && form->cbOk->Caption() == "OK" &&
               form->cbCancel->Caption() == "Cancel";
    if (answers_.empty()) {
      form->close();
      return;
    }
    // Copied, because pop_front destroys the element that front() refers to.
    const std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    if (!answer) {
      form->cbCancel->click();
      return;
    }
    form->Pass->SetText(*answer);
    form->cbOk->click();
  }

  std::deque<std::optional<std::string>> answers_;
  QTimer timer_;
};

// Lets a test keep its table manager as a local variable: Release does nothing, so the manager is
// freed only at the end of its scope.
class NoOwner : public TDataManagerOwner {
 public:
  void Release(TSoloDataManager*) override {}
};

// Covers both limits. Plain ASCII reaches the character and byte limits together, while two-byte
// characters run out of bytes first.
TEST(TablePasswordForm, CutKeepsWholeCharactersWithinTheLimit) {
  const std::string e_acute = "\xC3\xA9";
  std::string many_e;
  // 200 characters make 400 bytes; the expected 254 bytes are 127 whole characters.
  for (int i = 0; i < 200; ++i) many_e += e_acute;
  const struct {
    std::string text;
    size_t limit;
    std::string cut;
  } cases[] = {
      {"", 255, ""},
      {std::string(255, 'a'), 255, std::string(255, 'a')},
      {std::string(300, 'a'), 255, std::string(255, 'a')},
      {"ab" + e_acute + "c", 3, "ab"},     // the next character would not fit 3 bytes
      {e_acute + "abc", 3, e_acute + "a"},  // 2 characters fill the 3 bytes
      {many_e, 255, many_e.substr(0, 254)},
  };
  for (const auto& c : cases) EXPECT_EQ(CutPassword(c.text, c.limit), c.cut) << c.text;
}

// Runs the form once per case against the same manager and checks the return value, the stored
// password and the form's look. An empty text with OK is a real answer and replaces the old
// password.
TEST(TablePasswordForm, OkStoresTheTextCutAndCancelOrCloseKeepsThePassword) {
  ui::testing::TestApp();
  NoOwner owner;
  TSoloDataManager manager("PICTURES", nullptr, owner);
  manager.SetPassword("old");
  const struct {
    std::optional<std::string> typed;  // nullopt: Cancel
    bool close_box;
    bool ok;
    std::string password;
  } cases[] = {
      {std::string("Se cret"), false, true, "Se cret"},
      {std::string(""), false, true, ""},
      {std::string(300, 'x'), false, true, std::string(255, 'x')},
      {std::nullopt, false, false, "old"},
      {std::nullopt, true, false, "old"},
  };
  for (const auto& c : cases) {
    // Restored for each case, so a password stored by the previous one cannot pass for a kept one.
    manager.SetPassword("old");
    std::deque<std::optional<std::string>> script;
    // A close-box case leaves the script empty, which makes Poll close the form; a nullopt in the
    // script clicks Cancel instead.
    if (!c.close_box) script.push_back(c.typed);
    Answerer answerer(std::move(script));
    EXPECT_EQ(AskTablePasswordDialog(manager, "\"PICTURES\""), c.ok);
    EXPECT_EQ(manager.Password(), c.password);
    // Exactly one title also proves that the form came up only once.
    EXPECT_EQ(answerer.titles, std::vector<std::string>{"\"PICTURES\""});
    EXPECT_TRUE(answerer.designed);
  }
}

// The installed form is the question the database repair asks until the
// table opens.
TEST(TablePasswordForm, RepairOfAnEncryptedTableAsksThroughTheInstalledForm) {
  // Qt needs its application object before a widget can be made.
  ui::testing::TestApp();
  test_support::TempDir dir;
  const std::string file = dir.Path() + "/album.alb";
  Engine().PFSManager().SetContainerFactory(storage::SoloContainerFactory());
  {
    // Builds an encrypted table with one record. The scope destroys these components before the
    // repair below uses the same database name and file with a new one.
    TSoloDatabase db;
    db.SetDatabaseName("album");
    db.SetDatabaseFileName(file);
    db.Open();
    TSoloTable pictures;
    pictures.SetDatabaseName("album");
    engine_test::DefinePictures(pictures);
    pictures.SetEncrypted(true);
    pictures.SetPassword("tp");
    pictures.CreateTable();
    pictures.Open();
    pictures.Append();
    pictures.SetFieldValues("FILENAME", std::string("a.jpg"));
    pictures.SetFieldValues("PICTURE", std::string("picture"));
    pictures.Post();
    pictures.Close();
    db.Close();
  }
  InstallTablePasswordDialog();
  {
    TSoloDatabase db;
    db.SetDatabaseName("album");
    db.SetDatabaseFileName(file);
    // The first answer fails to open the table, so the form comes back for the second. That is why
    // the same title is expected twice.
    Answerer answerer({std::string("wrong"), std::string("tp")});
    std::string log;
    EXPECT_TRUE(db.RepairDatabase(log, false)) << log;
    EXPECT_EQ(answerer.titles, (std::vector<std::string>{"\"PICTURES\"", "\"PICTURES\""}));
  }
  // The installed question outlives the test unless it is removed. The engine is shut down last,
  // after the database components have left their scopes.
  SetAskTablePassword(nullptr);
  ShutdownEngine();
}

}  // namespace
}  // namespace engine
