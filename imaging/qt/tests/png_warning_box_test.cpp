/*
 * Checks which PNG warnings reach the user as a message box, using a dialog hook that records each
 * request instead of showing it.
 */
#include "imaging/qt/png_warning_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <thread>

#include "imaging/formats/codec_warnings.h"
#include "platform/ui/dialogs.h"

namespace imaging {
namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "png_warning_box_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

TEST(PngWarningBox, OneBoxPerFileOnTheGuiThreadOnly) {
  EnsureApplication();
  std::vector<ui::DialogRequest> shown;
  ui::SetDialogHook([&shown](ui::DialogRequest& request) {
    shown.push_back(request);
    return 1;
  });
  InstallPngWarningBox();
  ReportPngWarnings({"tEXt: CRC error", "iCCP: known incorrect sRGB profile", "bKGD: invalid"});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "PNG Error");
  EXPECT_EQ(shown[0].type, ui::mtWarning);
  EXPECT_EQ(shown[0].text, "tEXt: CRC error\nbKGD: invalid") << "harmless warnings are skipped";
  ReportPngWarnings({"iCCP: known incorrect sRGB profile"});
  EXPECT_EQ(shown.size(), 1u) << "nothing left to show";
  std::thread worker([] { ReportPngWarnings({"tEXt: CRC error"}); });
  // Joining first makes sure the worker has finished reporting before the count is read; the
  // vector has no lock.
  worker.join();
  EXPECT_EQ(shown.size(), 1u) << "never from another thread";
  // The sink and the hook are process-wide, and the hook refers to the local vector, so both have
  // to go before the test returns.
  SetCodecWarningSink(nullptr);
  ui::SetDialogHook(nullptr);
}

}  // namespace
}  // namespace imaging
