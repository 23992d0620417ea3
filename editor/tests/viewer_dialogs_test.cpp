// The viewer's print-mode, colour-conversion and resize dialogs and the
// commands they drive.
#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPrinter>
#include <QTimer>

#include <cmath>
#include <filesystem>

#include "editor/tests/viewer_fixture.h"
#include "editor/viewer/format_conversion_form.h"
#include "editor/viewer/print_mode.h"
#include "editor/viewer/resize_form.h"
#include "imaging/imaging_limits.h"
#include "imaging/tests/reference_tools.h"
#include "platform/ui/printer.h"

namespace editor {
namespace {

using editor_test::ScriptedDialogs;
using imaging::TDibGraphic;

// Runs act on the first modal form of type F once it is on the screen.
template <class F>
void WhenModal(QObject* context, std::function<void(F&)> act) {
  // Must be called before the command that opens the form, because that command does not return
  // until the form closes. The timer then fires inside the form's own event loop. The timer is
  // bound to context, so destroying context also cancels a pending call.
  QTimer::singleShot(10, context, [context, act] {
    if (auto* f = qobject_cast<F*>(ui::App().ActiveForm()); f && f->IsModal()) {
      act(*f);
    } else {
      // The form is not up yet, or another one is active: try again in 10 ms. If no form of type F
      // ever becomes modal, this goes on for as long as context lives and events are processed.
      WhenModal<F>(context, act);
    }
  });
}

class ViewerDialogsTest : public editor_test::ViewerTest {
 protected:
  // The viewer showing a picture of width x height at 20 dpi.
  void Show(int width, int height, imaging::TImageFormat format = imaging::ifTrueColor) {
    MakeViewer();
    TDibGraphic g;
    g.NewImage(width, height, format, nullptr, 20, 20);
    g.Fill(imaging::MakeRgbQuad(0, 0, 160));
    viewer->ImageScrollBox->AssignGraphic(&g);
  }
};

// --- Print ----------------------------------------------------------------------

struct Box {
  double width = 0, height = 0;  // inches
};

// The inked area of a PDF's first page rendered at dpi.
Box InkedBox(const std::string& pdf, int dpi) {
  const std::string out = pdf + ".page";
  // With -singlefile the tool writes one page and adds no page number, so the result is the given
  // name plus .ppm.
  EXPECT_EQ(imaging::testing::RunTool({"/usr/bin/pdftoppm", "-r", std::to_string(dpi), "-singlefile", pdf, out}), 0);
  imaging::testing::RgbImage page;
  EXPECT_TRUE(imaging::testing::ParsePnm(imaging::testing::ReadFileBytes(out + ".ppm"), page));
  // The bounds start inside out, so the first inked pixel sets all four, and right stays at -1
  // when the page is blank.
  int left = page.width, right = -1, top = page.height, bottom = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const uint8_t* p = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
      // Anything this light counts as paper. The test picture's colour (0, 0, 160) sums to 160,
      // well below the limit.
      if (p[0] + p[1] + p[2] > 600) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (right < 0) return {};
  // Both edges are inked pixels, hence the + 1: columns 10 to 159 at 50 dpi are 150 pixels, or 3
  // inches.
  return {static_cast<double>(right - left + 1) / dpi, static_cast<double>(bottom - top + 1) / dpi};
}

class ViewerPrintTest : public ViewerDialogsTest {
 protected:
  // The printer is one object shared by the whole process, so format, page size and margins are
  // set before each test rather than relied on.
  void SetUp() override {
    QPrinter& p = ui::Printer();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
  }
  void TearDown() override { ui::Printer().setOutputFileName(""); }
  std::string Output(const std::string& name) {
    const std::string path = Folder() + name;
    ui::Printer().setOutputFileName(QString::fromStdString(path));
    return path;
  }
};

TEST_F(ViewerPrintTest, EachModePrintsThePictureAtItsSize) {
  ASSERT_TRUE(imaging::testing::ToolExists("/usr/bin/pdftoppm")) << "poppler-utils is missing";
  // 60 x 40 pixels at 20 dpi: 3 x 2 inches, so every page is landscape A4,
  // whose printable area inside 20 mm is 10.12 x 6.69 inches.
  Show(60, 40);
  // Expected sizes by mode, from a picture of ratio 3:2. Mode 1 grows it until the height of 6.69
  // is reached, so the width is 6.69 x 1.5 = 10.04. Mode 2 takes the width, 4, and derives 4 x 40
  // / 60 = 2.667; mode 3 takes the height, 3, and derives 4.5. Modes 4 and 5 give up the ratio,
  // for the typed 5 x 1 and for the full printable area.
  const struct {
    int mode, width, height;
    bool width_on, height_on;
    Box printed;
  } cases[] = {
      {0, 0, 0, false, false, {3, 2}},        {1, 0, 0, false, false, {10.04, 6.69}},
      {2, 4, 0, true, false, {4, 2.667}},     {3, 0, 3, false, true, {4.5, 3}},
      {4, 5, 1, true, true, {5, 1}},          {5, 0, 0, false, false, {10.12, 6.69}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string pdf = Output("mode" + std::to_string(c.mode) + ".pdf");
    // The script is armed first; PrintMenuClick then blocks until the script has clicked OK, after
    // which the PDF can be measured.
    WhenModal<TPrintMode_F>(viewer.get(), [&](TPrintMode_F& d) {
      EXPECT_EQ(d.Mode_L->ItemIndex(), 0) << "each showing starts at Original Size";
      d.Mode_L->SetItemIndex(c.mode);
      // The test calls the change handler itself, and only then looks at which of the two size
      // fields are enabled.
      d.Mode_LChange();
      EXPECT_EQ(d.Width_T->isEnabled(), c.width_on);
      EXPECT_EQ(d.Height_T->isEnabled(), c.height_on);
      if (c.width_on) d.Width_T->SetValue(c.width);
      if (c.height_on) d.Height_T->SetValue(c.height);
      d.ok_B->click();
    });
    viewer->PrintMenuClick();
    const Box got = InkedBox(pdf, 50);
    // At 50 dpi the tolerance of 0.08 inch is four pixels, room for rounding at both edges.
    EXPECT_NEAR(got.width, c.printed.width, 0.08);
    EXPECT_NEAR(got.height, c.printed.height, 0.08);
  }
}

TEST_F(ViewerPrintTest, CancelOrTheCloseBoxPrintsNothing) {
  Show(60, 40);
  for (const bool close_box : {false, true}) {
    const std::string pdf = Output(close_box ? "closed.pdf" : "cancelled.pdf");
    WhenModal<TPrintMode_F>(viewer.get(), [&](TPrintMode_F& d) {
      // A mode other than the first is picked before leaving, so the dialog is dismissed with a
      // changed choice in it.
      d.Mode_L->SetItemIndex(4);
      d.Mode_LChange();
      close_box ? d.Close() : d.Cancel_B->click();
    });
    viewer->PrintMenuClick();
    EXPECT_EQ(viewer->PrintMode_F().Tag(), 0);
    EXPECT_FALSE(std::filesystem::exists(pdf));
  }
}

// --- Colour conversion --------------------------------------------------------------

TEST_F(ViewerDialogsTest, ColorConversionOffersEveryFormatButTheCurrentOne) {
  Show(8, 8);
  // The cases run in order on one picture, each starting from the format the last one left: true
  // colour, 256 colours, still 256 after Cancel, then 16 greys. Reordering them changes the
  // expected results.
  const struct {
    const char* choice;  // the button clicked, nullptr for none
    bool ok;
    imaging::TImageFormat result;
  } cases[] = {
      {nullptr, true, imaging::ifTrueColor},          // nothing chosen still converts
      {"Color256RB", true, imaging::ifColor256},
      {"BlackWhiteRB", false, imaging::ifColor256},   // Cancel changes nothing
      {"Gray16RB", true, imaging::ifGray16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice ? c.choice : "none");
    const imaging::TImageFormat before = viewer->ImageScrollBox->Graphic().ImageFormat();
    // Cleared for each case, so the flag read afterwards shows this conversion alone. Even
    // converting to the same format sets it.
    viewer->PictureModified = false;
    WhenModal<TFormatConversionForm>(viewer.get(), [&](TFormatConversionForm& d) {
      EXPECT_FALSE(d.FormatButton(before)->isEnabled()) << "the current format";
      for (int f = 0; f <= 5; ++f) EXPECT_FALSE(d.FormatButton(static_cast<imaging::TImageFormat>(f))->Checked());
      EXPECT_FALSE(d.DitherCB->Checked());
      if (c.choice) d.findChild<ui::RadioButton*>(c.choice)->click();
      (c.ok ? d.OkBtn : d.BitBtn1)->click();
    });
    viewer->ColorConversion1Click();
    EXPECT_EQ(viewer->ImageScrollBox->Graphic().ImageFormat(), c.result);
    EXPECT_EQ(viewer->PictureModified, c.ok);
  }
  // One step back from the 16 greys leads to the 256 colours; the cancelled conversion did not
  // change that.
  viewer->UndoMenuClick();
  EXPECT_EQ(viewer->ImageScrollBox->Graphic().ImageFormat(), imaging::ifColor256);
}

// --- Resize ------------------------------------------------------------------------

TEST(ResizeSize, AcceptsWholeNumbersWithinTheBounds) {
  // A side may be 32768 but not 32769. The area is limited too: 32768 x 2048, about 67 million
  // pixels, passes, while 20000 x 20000, 400 million, fails although each side is allowed. Signs,
  // blanks, fractions and empty text are refused rather than trimmed or rounded.
  const struct {
    const char *w, *h;
    bool ok;
  } cases[] = {
      {"1", "1", true},        {"640", "480", true},    {"32768", "2048", true}, {"0", "10", false},
      {"10", "-3", false},     {"abc", "10", false},    {"10", "", false},       {"32769", "1", false},
      {"100000", "100000", false}, {"20000", "20000", false}, {" 12", "12", false}, {"12.5", "4", false},
  };
  for (const auto& c : cases) {
    int w = -1, h = -1;
    EXPECT_EQ(ParseResizeSize(c.w, c.h, w, h), c.ok) << c.w << " x " << c.h;
  }
}

TEST_F(ViewerDialogsTest, ResizeRefusesABadSizeAndKeepsTheDialogOpen) {
  Show(30, 20);
  ScriptedDialogs dialogs;
  // Starts false and is set only inside the script, so the check after the command also fails if
  // the script never ran.
  bool stayed = false;
  WhenModal<TResizeForm>(viewer.get(), [&](TResizeForm& d) {
    EXPECT_EQ(d.WidthFld->Text(), "30");
    EXPECT_EQ(d.HeightFld->Text(), "20");
    EXPECT_FALSE(d.FilterCB->isEnabled()) << "only with Interpolated";
    EXPECT_EQ(d.FilterCB->ItemIndex(), 0);
    EXPECT_EQ(d.DestFormatCB->ItemIndex(), imaging::ifTrueColor);
    // Each refused OK raises one message, which the scripted hook answers at once, so the loop
    // goes on in the same open form. That makes the three identical texts expected below.
    for (const char* bad : {"0", "abc", "100000"}) {
      d.WidthFld->SetText(bad);
      d.OkBtn->click();
    }
    stayed = d.IsModal() && d.ModalResult() == ui::mrNone;
    // 12 x 50 does not keep the 30 x 20 shape: the two fields are taken as typed.
    d.WidthFld->SetText("12");
    d.HeightFld->SetText("50");
    d.OkBtn->click();
  });
  viewer->ResizePicture1Click();
  EXPECT_TRUE(stayed);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>(3, "Invalid width and/or height value."));
  EXPECT_EQ(viewer->ImageScrollBox->Graphic().Width(), 12);
  EXPECT_EQ(viewer->ImageScrollBox->Graphic().Height(), 50);
  EXPECT_TRUE(viewer->PictureModified);
}

TEST_F(ViewerDialogsTest, InterpolatedResizeTo256ColoursAdvisesOnceThenConverts) {
  Show(30, 20);
  ScriptedDialogs dialogs;
  WhenModal<TResizeForm>(viewer.get(), [&](TResizeForm& d) {
    d.InterpolatedCB->click();
    EXPECT_TRUE(d.FilterCB->isEnabled());
    EXPECT_TRUE(d.DestFormatCB->isEnabled());
    d.FilterCB->SetItemIndex(4);
    d.DestFormatCB->SetItemIndex(imaging::ifColor256);
    d.WidthFld->SetText("15");
    d.OkBtn->click();
  });
  viewer->ResizePicture1Click();
  // Exactly one dialog for the whole resize, the warning about few colours; the size itself raised
  // none.
  ASSERT_EQ(dialogs.seen.size(), 1u);
  EXPECT_EQ(dialogs.seen[0].type, ui::mtWarning);
  // A search for the text at position 0 only, which makes this a test of how the message begins.
  EXPECT_EQ(dialogs.seen[0].text.rfind("When converting to 16 or 256 colors it is\n", 0), 0u);
  EXPECT_EQ(viewer->ImageScrollBox->Graphic().ImageFormat(), imaging::ifColor256);
  EXPECT_EQ(viewer->ImageScrollBox->Graphic().Width(), 15);
}

// A size within the dialog's bounds may still be more than memory allows:
// the failure is reported and the picture stays as it was.
TEST_F(ViewerDialogsTest, ResizeBeyondTheMemoryCapLeavesThePicture) {
  Show(30, 20);
  // The limits hold for the whole process, so the old ones are kept and put back before anything
  // is checked.
  const imaging::ImagingLimits kept = imaging::GetImagingLimits();
  // The cap is 1,048,576 bytes. The 4000 x 4000 asked for below is 16 million pixels, small enough
  // for the dialog yet far over this cap in true colour.
  imaging::SetImagingLimits({int64_t{1} << 20});
  ui::testing::CapturedMessages messages;
  WhenModal<TResizeForm>(viewer.get(), [&](TResizeForm& d) {
    d.WidthFld->SetText("4000");
    d.HeightFld->SetText("4000");
    d.OkBtn->click();
  });
  // Run under ui::Guard, the failure ends up as one captured message instead of leaving the test
  // body.
  ui::Guard([&] { viewer->ResizePicture1Click(); });
  imaging::SetImagingLimits(kept);
  EXPECT_EQ(messages.messages, std::vector<std::string>{"Out of resources"});
  EXPECT_EQ(viewer->ImageScrollBox->Graphic().Width(), 30);
  EXPECT_FALSE(viewer->PictureModified);
}

}  // namespace
}  // namespace editor
