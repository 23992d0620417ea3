/*
 * Checks the file name built for a help context, and that asking for an absent page returns false
 * and names that page in a dialog.
 */
#include "editor/shared/help.h"

#include <gtest/gtest.h>

#include "editor/shared/app_paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

TEST(HelpTest, PagesLiveBesideTheProgramAndMissingOnesAreReported) {
  EXPECT_EQ(HelpPage(0), AppPath() + "help/index.html");
  EXPECT_EQ(HelpPage(105), AppPath() + "help/context-105.html");
  ui::testing::TestApp();
  std::string shown;
  ui::SetDialogHook([&](ui::DialogRequest& r) {
    shown = r.text;
    return 1;
  });
  EXPECT_FALSE(ShowHelpContext(108));
  EXPECT_NE(shown.find("context-108.html"), std::string::npos);
  // The hook refers to the local shown, so it is removed before shown goes away.
  ui::SetDialogHook(nullptr);
}

}  // namespace
}  // namespace editor
