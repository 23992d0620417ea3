/*
 * Tests message boxes, input queries, file dialogs and printer setup in two ways. Most tests
 * install a hook that records each request and answers from a prepared list, so no window opens
 * and a follow-up question can be checked like the first one. A few open the real Qt dialog and
 * operate it from a zero timer, because the call under test blocks until the dialog closes.
 */
#include "platform/ui/dialogs.h"

#include <filesystem>
#include <fstream>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/form.h"
#include "platform/ui/printer.h"
#include "platform/ui/tests/test_application.h"
#include "testing/temp_dir.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using testing::TestApp;

// Records every request and answers from a queue.
class ScriptedDialogs {
 public:
  // The answers must stand in the order in which the dialogs will ask; each pair is a result and a
  // value.
  explicit ScriptedDialogs(std::vector<std::pair<int, std::string>> answers) : answers_(std::move(answers)) {
    TestApp();
    SetDialogHook([this](DialogRequest& r) {
      // Copied before the answer is filled in, so tests see the value that the caller passed.
      requests.push_back(r);
      // at() throws when more dialogs appear than answers were prepared, which makes an unexpected
      // question fail the test.
      auto [result, value] = answers_.at(next_++);
      // An empty answer leaves the request's value as it came.
      if (!value.empty()) r.value = value;
      return result;
    });
  }
  // The hook holds a pointer to this object and must not outlive it.
  ~ScriptedDialogs() { SetDialogHook(nullptr); }
  std::vector<DialogRequest> requests;

 private:
  std::vector<std::pair<int, std::string>> answers_;
  size_t next_ = 0;
};

TEST(Dialogs, MessageBoxIsCaptionedWithTheApplicationTitle) {
  ScriptedDialogs script({{IDOK, ""}, {IDNO, ""}});
  EXPECT_EQ(MessageBox("Please select thumb to view/modify."), IDOK);
  EXPECT_EQ(MessageBox("Sure?", "", MB_YESNO | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(script.requests.size(), 2u);
  EXPECT_EQ(script.requests[0].caption, "Tarvel Photo Album");
  EXPECT_EQ(script.requests[0].buttons, mbOK);
  EXPECT_EQ(script.requests[1].buttons, mbYesNo);
  // The question icon in the flags is what turns into the confirmation type.
  EXPECT_EQ(script.requests[1].type, mtConfirmation);
}

TEST(Dialogs, MessageDialogsCarryTypeButtonsAndPlace) {
  ScriptedDialogs script({{mrCancel, ""}, {mrOk, ""}});
  EXPECT_EQ(MessageDlg("Delete?", mtConfirmation, mbYesNoCancel), mrCancel);
  EXPECT_EQ(MessageDlgPos("Saved.", mtInformation, mbOK, 0, 40, 50), mrOk);
  EXPECT_EQ(script.requests[0].caption, "Confirm");
  // -1 stands for no given place, as MessageDlg takes no coordinates.
  EXPECT_EQ(script.requests[0].x, -1);
  EXPECT_EQ(script.requests[1].caption, "Information");
  EXPECT_EQ(script.requests[1].x, 40);
  EXPECT_EQ(script.requests[1].y, 50);
}

TEST(Dialogs, InputQueryKeepsTheValueOnCancel) {
  // The hook puts "ignored" into the request even on cancel, so the test shows that InputQuery
  // does not pass it on.
  ScriptedDialogs script({{mrCancel, "ignored"}, {mrOk, "Beach"}});
  std::string value = "start";
  EXPECT_FALSE(InputQuery("New Category", "Name:", value));
  EXPECT_EQ(value, "start");
  EXPECT_TRUE(InputQuery("New Category", "Name:", value));
  EXPECT_EQ(value, "Beach");
  EXPECT_EQ(script.requests[1].value, "start");
}

TEST(Dialogs, RealMessageBoxAnswersWithTheClickedButton) {
  TestApp();
  // No hook is installed here, so the real box opens and the timer finds it as the active modal
  // widget.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle().toStdString(), "Warning");
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(MessageDlg("Replace?", mtWarning, mbYesNo), mrNo);
}

TEST(Dialogs, FilterTextBecomesQtNameFilters) {
  EXPECT_EQ(QtNameFilters("Albums|*.alb|Pictures|*.jpg;*.tif|All files|*.*"),
            (std::vector<std::string>{"Albums (*.alb)", "Pictures (*.jpg *.tif)", "All files (*)"}));
  // Empty text gives no filters at all, whereas a description without a pattern still gives one
  // with empty brackets.
  EXPECT_TRUE(QtNameFilters("").empty());
  EXPECT_EQ(QtNameFilters("Odd|"), std::vector<std::string>{"Odd ()"});
}

class FileDialogFolder : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(dir / "old.alb") << "x"; }
  // Must be declared before dir, which is initialised from it.
  test_support::TempDir temp{"ui_dialogs"};
  fs::path dir = temp.Path();
};

TEST_F(FileDialogFolder, SaveAsksBeforeOverwritingAndAddsTheDefaultExtension) {
  // The first Execute uses two answers, the name and No to overwriting; the second uses one,
  // because new.alb does not exist and nothing is asked.
  ScriptedDialogs script({{mrOk, (dir / "old").string()}, {mrNo, ""}, {mrOk, (dir / "new").string()}});
  SaveDialog save;
  // The extension is given as a pattern, yet just .alb is appended: "old" becomes old.alb, which
  // is the file that SetUp wrote.
  save.SetDefaultExt("*.alb");
  save.SetOptions(ofOverwritePrompt);
  EXPECT_FALSE(save.Execute());  // old.alb exists and the answer is No
  EXPECT_EQ(script.requests[1].type, mtWarning);
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName(), (dir / "new.alb").string());
}

TEST_F(FileDialogFolder, OpenAsksToCreateAMissingFile) {
  // The file is missing, so a second dialog asks about creating it, and Yes lets Execute succeed
  // with the name unchanged.
  ScriptedDialogs script({{mrOk, (dir / "fresh.alb").string()}, {mrYes, ""}});
  OpenDialog open;
  open.SetOptions(ofCreatePrompt);
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), (dir / "fresh.alb").string());
  EXPECT_EQ(script.requests[1].type, mtConfirmation);
}

TEST_F(FileDialogFolder, RealOpenDialogIsNonNativeAndReturnsTheChoice) {
  TestApp();
  OpenDialog open;
  open.SetFilter("Albums|*.alb|All files|*.*");
  open.SetFilterIndex(1);
  open.SetInitialDir(dir.string());
  open.SetTitle("Attach Album");
  open.SetOptions(ofFileMustExist);
  const std::string wanted = (dir / "old.alb").string();
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Attach Album");
    dialog->selectFile(QString::fromStdString(wanted));
    // accept() is protected in QFileDialog but public in QDialog; the call is virtual and still
    // reaches the file dialog's version.
    static_cast<QDialog*>(dialog)->accept();
  });
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), wanted);
  EXPECT_EQ(open.FilterIndex(), 1);
}

TEST(Printer, SetupAnswersThroughTheHookAndThePrinterIsShared) {
  ScriptedDialogs script({{mrOk, ""}, {mrCancel, ""}});
  EXPECT_TRUE(PrinterSetupDialog());
  EXPECT_FALSE(PrinterSetupDialog());
  EXPECT_EQ(script.requests[0].kind, DialogRequest::PrinterSetup);
  // Two calls must return the same object, so settings made through one are seen through the
  // other.
  EXPECT_EQ(&Printer(), &Printer());
}

}  // namespace
}  // namespace ui
