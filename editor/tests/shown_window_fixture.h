// A main window shown on the screen with its calls out recorded and every
// dialog answered by a script: the fixture of the tests that drive the
// selection, the details dialog and the maintenance commands through real
// mouse and key events.
#pragma once

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/tests/editor_fixture.h"
#include "platform/base/ini.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/section_list_box.h"
#include "platform/ui/tests/test_application.h"

namespace editor_test {

using editor::TMain_F;

inline std::string Name(int n) {
  return "p" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".jpg";
}

// A main window on a 3 x 3 grid, its calls out recorded, every dialog
// answered by `answer` and noted in `shown`.
class ShownWindowTest : public EditorTest {
 protected:
  ShownWindowTest() {
    ui::testing::TestApp();
    ui::SetDialogHook([this](ui::DialogRequest& r) {
      shown.push_back(r.text);
      return answer;
    });
  }
  ~ShownWindowTest() override {
    ui::SetDialogHook(nullptr);
    if (w) {
      w->Hide();
      w->Destroy();
    }
  }

  void Open(int across = 3, int down = 3) {
    const std::string ini = Folder() + "tarvel.ini";
    base::WriteProfileString(ini, "THUMBS", "Width", "40");
    base::WriteProfileString(ini, "THUMBS", "Height", "40");
    base::WriteProfileString(ini, "THUMBS", "DisplayCountWidth", std::to_string(across));
    base::WriteProfileString(ini, "THUMBS", "DisplayCountHeight", std::to_string(down));
    base::WriteProfileString(ini, "THUMBS", "ThumbSortOrder", "1");
    w = std::make_unique<TMain_F>(editor::TEditorPaths{Folder(), ini}, std::vector<std::string>{});
    w->Created();
    w->OpenPicture = [this](int index) { opened.push_back(index); };
    w->AddPictures = [this](int page, int sg, int si, const std::string& sc,
                            const std::vector<std::string>& names, int dg, int di,
                            const std::string& dc) {
      added.push_back({page, sg, si, sc, names, dg, di, dc});
    };
    w->SetWindowState(ui::wsNormal);
    w->SetBounds(0, 0, 900, 700);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }
  // Album item (1, 0) holding `count` pictures p01.jpg ... of `category`;
  // the window shows it.
  void ShowAlbum(int count, const std::string& category = "Beach") {
    std::vector<PictureRow> rows;
    for (int n = 1; n <= count; ++n) rows.push_back({Name(n), category});
    MakeAlbum(Folder() + "album.alb", "", rows);
    ASSERT_GE(w->Nav.InsertItem(1, editor::kItemAlbum, "Album", Folder() + "album.alb", "", 0), 0);
    ASSERT_GE(w->Nav.InsertItem(1, editor::kItemAlbum, "Other", Folder() + "other.alb", "", 1), 0);
    w->LoadList();
    w->Section_L->OnSubItemClick(w->Section_L, 1, 0);
    ASSERT_EQ(w->PictureCount(), count);
  }

  QPoint CellPoint(int cell) { return w->Grid()->Geometry().ThumbRect(cell).center(); }
  void Click(int cell, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(w->Grid(), Qt::LeftButton, mods, CellPoint(cell));
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(w->Section_L, key, mods);
  }
  std::vector<int> Selected() {
    std::vector<int> cells;
    for (int n = 1; n <= w->Grid()->CellCount(); ++n)
      if (w->IsThumbSelected(n)) cells.push_back(n);
    return cells;
  }

  struct Added {
    int page, sg, si;
    std::string sc;
    std::vector<std::string> names;
    int dg, di;
    std::string dc;
    bool operator==(const Added&) const = default;
  };

  std::unique_ptr<TMain_F> w;
  int answer = ui::mrOk;
  std::vector<std::string> shown;
  std::vector<int> opened;
  std::vector<Added> added;
};

}  // namespace editor_test
