// The desktop the show windows' tests draw on: the test application, the
// imaging library's desktop hooks and the picture formats, set up once.
#pragma once

#include "editor/picture_formats.h"
#include "imaging/qt/imaging_desktop.h"
#include "platform/ui/tests/test_application.h"

namespace editor_test {

inline void ShowTestDesktop() {
  ui::testing::TestApp();
  static const bool installed = [] {
    imaging::InstallImagingDesktop();
    editor::RegisterPictureFormats();
    return true;
  }();
  (void)installed;
}

}  // namespace editor_test
