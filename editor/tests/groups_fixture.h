// The main window in a sandbox for the group, item and dialog tests:
// message boxes answered by the dialog hook (confirmations from a script),
// modal dialogs driven through their controls once they are on the screen.
#pragma once

#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/viewer_fixture.h"
#include "platform/base/ini.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/section_list_box.h"
#include "platform/ui/tests/test_application.h"

namespace editor_test {

// Runs `act` on the form at its next showing, once its own activation has
// run (activation resets the form's Tag and fields).
inline void WhenModal(ui::Form& form, std::function<void()> act) {
  auto original = std::make_shared<std::function<void(ui::Form*)>>(form.OnActivate);
  form.OnActivate = [&form, original, act](ui::Form* sender) {
    if (*original) (*original)(sender);
    QTimer::singleShot(0, &form, [&form, original, act] {
      form.OnActivate = *original;
      act();
    });
  };
}

// Shows the dialog, lets `fill` set its fields, presses OK, and Cancel when
// OK refused; answers the dialog's Tag.
inline int TagAfterOk(ui::Form& dialog, ui::Button& ok, ui::Button& cancel,
                      std::function<void()> fill) {
  WhenModal(dialog, [&dialog, &ok, &cancel, fill] {
    fill();
    ok.click();
    if (dialog.ModalResult() == ui::mrNone) cancel.click();
  });
  dialog.ShowModal();
  return dialog.Tag();
}

// Answers the message boxes and file dialogs while it lives: the open and
// save dialogs from `files` (none left: Cancel), confirmations from
// `answers` (none left: No), every other box with OK.
struct ScriptedBoxes : ScriptedDialogs {
  ScriptedBoxes() {
    answer = [this](ui::DialogRequest& r) {
      if (r.kind == ui::DialogRequest::FileOpen || r.kind == ui::DialogRequest::FileSave) {
        if (files.empty()) return ui::mrCancel;
        r.value = files.front();
        files.pop_front();
        return ui::mrOk;
      }
      shown.push_back(r.text);
      if (r.type != ui::mtConfirmation || r.kind == ui::DialogRequest::MessageBox) return ui::mrOk;
      if (answers.empty()) return ui::mrNo;
      const int given = answers.front();
      answers.pop_front();
      return given;
    };
  }

  std::vector<std::string> shown;  // texts of the message boxes, in order
  std::deque<int> answers;
  std::deque<std::string> files;
};

// A member declared before any form: the application comes first.
struct WithApp {
  WithApp() { ui::testing::TestApp(); }
};

class GroupsTest : public EditorTest {
 protected:
  GroupsTest() {
    ui::testing::TestApp();
    const std::string ini = Folder() + "tarvel.ini";
    for (auto [key, value] :
         {std::pair{"Width", "40"}, std::pair{"Height", "40"}, std::pair{"DisplayCountWidth", "3"},
          std::pair{"DisplayCountHeight", "2"}, std::pair{"Wallpaper", ""}})
      base::WriteProfileString(ini, "THUMBS", key, value);
    w = std::make_unique<editor::TMain_F>(editor::TEditorPaths{Folder(), ini},
                                          std::vector<std::string>{});
    w->Created();
  }
  ~GroupsTest() override {
    w->Destroy();
    w.reset();
  }

  // "caption: item item" for every section of the list as shown.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (int s = 0; s < w->Section_L->SectionCount(); ++s) {
      ui::ListSection& section = w->Section_L->Section(s);
      std::string line = section.Caption() + ":";
      for (int i = 0; i < section.ItemCount(); ++i) line += " " + section.Item(i);
      out.push_back(line);
    }
    return out;
  }
  // "caption@group.item" of every item row, in SECTITEM order.
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    engine::TSoloTable& t = w->Db.MenuItemsTable;
    for (t.First(); !t.Eof(); t.Next())
      out.push_back(t.FieldByName("CAPTION").AsString() + "@" +
                    t.FieldByName("SECTIONID").AsString() + "." +
                    t.FieldByName("ITEMID").AsString());
    return out;
  }
  void AddItems(int group, const std::vector<std::string>& captions,
                int type = editor::kItemFolder) {
    for (const std::string& c : captions) {
      const int end = w->Db.DatabaseGetHighestItemID(group) + 1;
      ASSERT_EQ(w->Nav.InsertItem(group, type, c, Folder(), "", end), end);
    }
    w->LoadList();
  }

  ScriptedBoxes dialogs;
  std::vector<std::string>& shown = dialogs.shown;
  std::deque<int>& answers = dialogs.answers;
  std::deque<std::string>& files = dialogs.files;
  std::unique_ptr<editor::TMain_F> w;
};

}  // namespace editor_test
