// Shared pieces of the viewer's tests: a viewer on its own settings file in
// a sandbox, test pictures written through the imaging library, and the
// dialog hook answering from a script.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/tests/editor_fixture.h"
#include "editor/tests/show_test_desktop.h"
#include "editor/viewer/pic_display.h"
#include "imaging/formats/png_graphic.h"
#include "platform/ui/dialogs.h"

namespace editor_test {

// A true-colour picture (6 x 4 by default) whose pixels differ: red grows
// to the right by the square of X, green downwards, so any turn or mirror
// moves a colour and no smoothing leaves it as it was.
inline void Pattern(imaging::TDibGraphic& g, int width = 6, int height = 4) {
  g.NewImage(width, height, imaging::ifTrueColor, nullptr, 96, 96);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      g.SetPixels(x, y, imaging::MakeRgbQuad(static_cast<uint8_t>((20 + x * x * 8) & 0xFF),
                                             static_cast<uint8_t>((30 + y * 60) & 0xFF), 100));
}

inline void WritePatternPng(const std::string& path, int width = 6, int height = 4) {
  imaging::TPngGraphic g;
  Pattern(g, width, height);
  g.SaveToFile(path);
}

// Every dialog answered by `answer` (OK by default) and recorded.
class ScriptedDialogs {
 public:
  ScriptedDialogs() {
    ui::SetDialogHook([this](ui::DialogRequest& r) {
      const int result = answer ? answer(r) : ui::mrOk;
      seen.push_back(r);
      return result;
    });
  }
  ~ScriptedDialogs() { ui::SetDialogHook(nullptr); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ui::DialogRequest& r : seen) texts.push_back(r.text);
    return texts;
  }

  std::function<int(ui::DialogRequest&)> answer;
  std::vector<ui::DialogRequest> seen;
};

// A viewer made as the program makes it, on a settings file of its own.
class ViewerTest : public EditorTest {
 protected:
  ViewerTest() {
    ShowTestDesktop();
  }
  ~ViewerTest() override { CloseViewer(); }

  std::string Ini() const { return Folder() + "tarvel.ini"; }
  editor::TPicDisplay_F& MakeViewer() {
    viewer = std::make_unique<editor::TPicDisplay_F>(nullptr, editor::TSettingsFile(Ini(), Folder()));
    viewer->Created();
    viewer->SetWindowState(ui::wsNormal);
    viewer->SetBounds(10, 10, 400, 300);
    return *viewer;
  }
  void CloseViewer() {
    if (!viewer) return;
    viewer->Destroy();
    viewer.reset();
  }
  imaging::TDibGraphic& Picture() const { return viewer->ImageScrollBox->Graphic(); }

  std::unique_ptr<editor::TPicDisplay_F> viewer;
};

}  // namespace editor_test
