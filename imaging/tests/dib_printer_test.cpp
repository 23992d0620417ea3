/*
 * Checks how TDibGraphicPrinter turns a picture, a print mode and sizes in inches into a device
 * rectangle, and which device calls it makes on the way. A recording printer stands in for the
 * device: the printer object reads metrics from it, may turn the page, and hands it the final
 * rectangle, while the tests compare that rectangle and the ordered call log. The log starts when
 * the printer object is built, because construction already reads the metrics once. The hourglass
 * depth and the screen resolution are shared by the whole process, so tests check that the first
 * returns to zero and put the second back.
 */
#include "imaging/dib_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/progress.h"

namespace imaging {
namespace {

using enum TPrinterOrientation;

// A letter page whose printable area and offset turn with the orientation;
// every call is logged, and one named call may be made to fail.
class FakePrinter : public TPrintDevice {
 public:
  // The printable area is 8 by 11 inches, so 600 dpi gives 4800 x 6600 dots and 300 dpi gives 2400
  // x 3300. The offsets are in dots and describe the portrait page.
  FakePrinter(int dpi, int offset_x = 0, int offset_y = 0)
      : portrait_{dpi * 8, dpi * 11, dpi, dpi, offset_x, offset_y} {}

  // The portrait values are stored once and swapped pairwise for landscape, so 4800 x 6600 is
  // reported as 6600 x 4800. A caller that turns the page must read again, since metrics it
  // already holds keep the old shape.
  TPrinterMetrics ReadMetrics() override {
    log.push_back("metrics");
    if (orientation == poPortrait) return portrait_;
    return {portrait_.VertRes, portrait_.HorzRes, portrait_.LogPixelsY, portrait_.LogPixelsX,
            portrait_.PrintingOffsetY, portrait_.PrintingOffsetX};
  }
  void SetOrientation(TPrinterOrientation o) override {
    log.push_back(o == poLandscape ? "landscape" : "portrait");
    orientation = o;
  }
  void SetTitle(const std::string& title) override { log.push_back("title " + title); }
  void BeginDoc() override { Step("begin"); }
  void EndDoc() override { Step("end"); }
  void Abort() override { log.push_back("abort"); }
  // The depth and rectangle are stored before Step, which may throw, so a test can still inspect
  // them after a draw that was made to fail.
  void StretchDraw(const TPrintRect& rect, TDibGraphic&) override {
    hourglass_while_drawing = HourglassDepth();
    drawn = rect;
    Step("draw");
  }

  std::vector<std::string> log;
  // Compared with the names passed to Step: begin, end and draw. Other calls are logged directly
  // and cannot be made to fail.
  std::string failing;
  // Public so that a test can turn the page as a caller would, without adding an entry to the log.
  TPrinterOrientation orientation = poPortrait;
  // Starts at a rectangle that no test expects, so a draw that did not happen cannot pass for a
  // correct one.
  TPrintRect drawn{-1, -1, -1, -1};
  // Stays at -1 until StretchDraw runs, which separates "not drawn" from "drawn with no
  // hourglass".
  int hourglass_while_drawing = -1;

 private:
  // Logs before throwing, so a failed call still appears in the log as attempted. The exception
  // text, such as "draw failed", lets a test see that the original error reached the caller.
  void Step(const std::string& name) {
    log.push_back(name);
    if (name == failing) throw base::Exception(name + " failed");
  }
  TPrinterMetrics portrait_;
};

// Makes a picture of the given size with the same dpi on both axes. The pixel contents do not
// matter here, since the tests look at geometry and calls.
void Picture(TDibGraphic& g, int w, int h, uint16_t dpi) { g.NewImage(w, h, ifGray256, nullptr, dpi, dpi); }

TEST(DibGraphicPrinter, StartsInFullPageModeAndRereadsMetricsWithEveryMode) {
  FakePrinter fake(600);
  TDibGraphicPrinter printer(fake);
  EXPECT_EQ(printer.PrintMode(), pmFullPage);
  EXPECT_EQ(printer.Width(), 5.0);
  EXPECT_EQ(printer.Height(), 5.0);
  EXPECT_EQ(printer.LeftMargin(), 0.0);
  EXPECT_EQ(printer.TopMargin(), 0.0);
  EXPECT_TRUE(printer.AutoDocument());
  EXPECT_EQ(printer.Title(), "");
  EXPECT_EQ(printer.Metrics(), (TPrinterMetrics{4800, 6600, 600, 600, 0, 0}));
  // Turning the page directly on the device leaves the printer object with stale portrait metrics.
  // Setting a mode then has to fetch the new width of 6600, which accounts for the second log
  // entry.
  fake.orientation = poLandscape;
  printer.SetPrintMode(pmStretchToPage);
  EXPECT_EQ(printer.Metrics().HorzRes, 6600);
  EXPECT_EQ(fake.log, (std::vector<std::string>{"metrics", "metrics"}));
}

// Letter paper, no printing offset, no margins; AutoDocument turns the page
// before the rectangle is worked out.
TEST(DibGraphicPrinter, RectangleAndOrientationOfEveryMode) {
  // One row holds a device, a mode, a picture and inches, with the expected page and rectangle.
  // Rows also fill in inches that their mode ignores: "specific width" has a height of 9, yet its
  // 1600 rows come from the picture's shape.
  struct Case {
    const char* name;
    int printer_dpi;
    // An int rather than the enum, so that a row can hold 7, a value above the last mode.
    int mode;
    int w, h;
    uint16_t dpi;
    double width, height;
    TPrinterOrientation orientation;
    TPrintRect rect;
  };
  // Original size scales by printer dpi over picture dpi: 300 pixels at 300 dpi become 600 dots at
  // 600. Full page takes the largest fit that keeps the shape: 800 x 300 on 6600 x 4800 gives 6600
  // * 300 / 800 = 2475 rows, while 300 x 600 on 4800 x 6600 would need 9600 rows, so the height
  // limits it to 3300 x 6600. At 300 dpi the row count 1237.5 is cut to 1237. A specific width of
  // 4 inches gives 2400 dots and 2400 * 200 / 300 = 1600 rows.
  const Case cases[] = {
      {"original size doubles 300 dpi on 600", 600, pmOriginalSize, 300, 200, 300, 5, 5, poLandscape, {0, 0, 600, 400}},
      // 8000 x 6000 on 6600 x 4800: one factor 0.8 for both sides.
      {"original size shrinks to fit", 600, pmOriginalSize, 4000, 3000, 300, 5, 5, poLandscape, {0, 0, 6400, 4800}},
      {"original size halves 600 dpi on 300", 300, pmOriginalSize, 300, 200, 600, 5, 5, poLandscape, {0, 0, 150, 100}},
      {"original size one to one", 300, pmOriginalSize, 200, 300, 300, 5, 5, poPortrait, {0, 0, 200, 300}},
      {"full page wide fills the width", 600, pmFullPage, 800, 300, 72, 5, 5, poLandscape, {0, 0, 6600, 2475}},
      {"full page tall is held by the height", 600, pmFullPage, 300, 600, 72, 5, 5, poPortrait, {0, 0, 3300, 6600}},
      {"full page square stays portrait", 600, pmFullPage, 300, 300, 72, 5, 5, poPortrait, {0, 0, 4800, 4800}},
      {"full page truncates", 300, pmFullPage, 800, 300, 72, 5, 5, poLandscape, {0, 0, 3300, 1237}},
      {"a mode above the last is full page", 600, 7, 300, 600, 72, 5, 5, poPortrait, {0, 0, 3300, 6600}},
      {"specific width", 600, pmSpecificWidth, 300, 200, 72, 4, 9, poLandscape, {0, 0, 2400, 1600}},
      {"specific width at 300", 300, pmSpecificWidth, 300, 200, 72, 4, 9, poLandscape, {0, 0, 1200, 800}},
      {"specific height", 600, pmSpecificHeight, 300, 200, 72, 9, 2, poLandscape, {0, 0, 1800, 1200}},
      {"specific height at 300", 300, pmSpecificHeight, 300, 200, 72, 9, 2, poLandscape, {0, 0, 900, 600}},
      // The inches decide the page, not the picture.
      {"width and height tall on a wide picture", 600, pmSpecificWidthAndHeight, 400, 100, 72, 3, 5, poPortrait,
       {0, 0, 1800, 3000}},
      {"width and height wide on a tall picture", 300, pmSpecificWidthAndHeight, 100, 400, 72, 5, 3, poLandscape,
       {0, 0, 1500, 900}},
      {"width and height equal stays portrait", 300, pmSpecificWidthAndHeight, 400, 100, 72, 2, 2, poPortrait,
       {0, 0, 600, 600}},
      {"stretch is the area minus one", 600, pmStretchToPage, 300, 600, 72, 5, 5, poPortrait, {0, 0, 4799, 6599}},
      {"stretch at 300 landscape", 300, pmStretchToPage, 600, 300, 72, 5, 5, poLandscape, {0, 0, 3299, 2399}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrinter fake(c.printer_dpi);
    TDibGraphicPrinter printer(fake);
    printer.SetPrintMode(static_cast<TPrintMode>(c.mode));
    printer.SetWidth(c.width);
    printer.SetHeight(c.height);
    TDibGraphic g;
    Picture(g, c.w, c.h, c.dpi);
    printer.Print(g);
    EXPECT_EQ(fake.orientation, c.orientation);
    EXPECT_EQ(fake.drawn, c.rect);
    // Print has already turned the page, so asking for the rectangle afterwards works on the same
    // metrics and must give the same answer.
    EXPECT_EQ(printer.PrintRect(g), c.rect);
  }
}

// 600 dpi, the printable area starting 0.25 inch from the left and 0.2 inch
// from the top of the paper.
TEST(DibGraphicPrinter, MarginsCountFromThePaperEdgeAndNeverBelowThePrintableCorner) {
  // The columns x and y are the expected top left corner in dots, measured from the printable
  // corner and not from the paper edge.
  struct Case {
    int mode;
    double left, top;
    int64_t x, y;
  };
  // A margin becomes inches * dpi - offset, with zero as the lower limit. A left margin of 1 inch
  // gives 600 - 150 = 450 and a top margin of 0.5 gives 300 - 120 = 180, while 0.2 inch on the
  // left gives 120 - 150 and is raised to 0. The full page and stretch rows keep 0, 0 because
  // those modes ignore the margins.
  const Case cases[] = {
      {pmOriginalSize, 0, 0, 0, 0},
      {pmOriginalSize, 0.2, 0.1, 0, 0},  // inside the unprintable border
      {pmOriginalSize, 1, 0.5, 450, 180},
      {pmSpecificWidth, 1, 0.5, 450, 180},
      {pmSpecificHeight, 0.1, 2, 0, 1080},
      {pmSpecificWidthAndHeight, 1.5, 0.2, 750, 0},
      {pmFullPage, 1, 0.5, 0, 0},
      {pmStretchToPage, 1, 0.5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " margins " << c.left << ", " << c.top);
    FakePrinter fake(600, 150, 120);
    TDibGraphicPrinter printer(fake);
    printer.SetPrintMode(static_cast<TPrintMode>(c.mode));
    printer.SetWidth(2);
    printer.SetHeight(3);
    printer.SetLeftMargin(c.left);
    printer.SetTopMargin(c.top);
    // Without a job of its own the printer leaves the page in portrait, so the offsets stay 150
    // and 120 as the table assumes.
    printer.SetAutoDocument(false);
    TDibGraphic g;
    Picture(g, 200, 300, 300);
    printer.Print(g);
    // A second printer with the same mode and inches but no margins supplies the plain size.
    // Margins must move the rectangle without shrinking it: 200 x 300 pixels at 300 dpi become 400
    // x 600 dots, so with a corner of 450, 180 the rectangle ends at 850, 780.
    const TPrintRect sized = [&] {
      TDibGraphicPrinter unmoved(fake);
      unmoved.SetPrintMode(static_cast<TPrintMode>(c.mode));
      unmoved.SetWidth(2);
      unmoved.SetHeight(3);
      return unmoved.PrintRect(g);
    }();
    EXPECT_EQ(fake.drawn, (TPrintRect{c.x, c.y, c.x + sized.Right, c.y + sized.Bottom}));
  }
}

TEST(DibGraphicPrinter, JobSequenceAbortsWhenDrawingOrEndingFails) {
  struct Case {
    const char* failing;
    std::vector<std::string> log;
  };
  // These calls come before the job in every row: construction reads the metrics, the wide 30 x 20
  // picture turns the page, the turned page is read again, and the title is set before BeginDoc.
  const std::vector<std::string> head{"metrics", "landscape", "metrics", "title Tarvel Graphic Print"};
  // A failing BeginDoc is not followed by Abort, as no job was opened. Once it has succeeded, a
  // failure in drawing or in EndDoc must abort the open job.
  const Case cases[] = {
      {"", {"begin", "draw", "end"}},
      {"begin", {"begin"}},
      {"draw", {"begin", "draw", "abort"}},
      {"end", {"begin", "draw", "end", "abort"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    FakePrinter fake(300);
    fake.failing = c.failing;
    TDibGraphicPrinter printer(fake);
    printer.SetTitle("Tarvel Graphic Print");
    TDibGraphic g;
    Picture(g, 30, 20, 96);
    if (*c.failing) {
      try {
        printer.Print(g);
        ADD_FAILURE() << "no exception";
      } catch (const base::Exception& e) {
        // Abort runs while the first error is on its way out, and that error must still be the one
        // the caller sees.
        EXPECT_EQ(e.Message(), std::string(c.failing) + " failed");
      }
    } else {
      printer.Print(g);
    }
    std::vector<std::string> expected = head;
    expected.insert(expected.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(fake.log, expected);
    // The value is still -1 when BeginDoc failed, as nothing was drawn. The depth check below
    // applies to both outcomes, so the hourglass has to be released on the exception path too.
    if (fake.hourglass_while_drawing != -1) {
      EXPECT_EQ(fake.hourglass_while_drawing, 1);
    }
    EXPECT_EQ(HourglassDepth(), 0);
  }
}

// The caller owns the job here, so a failed draw is passed on without an Abort, and title,
// orientation, BeginDoc and EndDoc are left alone. The tall picture would otherwise have turned
// the page to portrait.
TEST(DibGraphicPrinter, WithoutAutoDocumentOnlyDrawsIntoTheCallersJob) {
  FakePrinter fake(600);
  fake.orientation = poLandscape;
  fake.failing = "draw";
  TDibGraphicPrinter printer(fake);
  printer.SetAutoDocument(false);
  printer.SetTitle("ignored");
  TDibGraphic g;
  Picture(g, 100, 400, 96);
  EXPECT_THROW(printer.Print(g), base::Exception);
  // One read comes from construction and one from Print, which therefore picks up a page the
  // caller may have turned in between.
  EXPECT_EQ(fake.log, (std::vector<std::string>{"metrics", "metrics", "draw"}));
  EXPECT_EQ(fake.orientation, poLandscape);
  // Full page on the landscape area the caller chose: held by the height.
  EXPECT_EQ(fake.drawn, (TPrintRect{0, 0, 1200, 4800}));
}

// Pictures may carry 0 dpi; they print at the screen's resolution, each axis
// on its own.
TEST(DibGraphicPrinter, ZeroDpiPrintsAtTheScreenResolution) {
  // The screen resolution is shared state, so the old values are kept here and restored at the end
  // for the tests that follow.
  const uint16_t screen_x = ScreenXDpi(), screen_y = ScreenYDpi();
  SetScreenDpi(150, 75);
  struct Case {
    uint16_t x_dpi, y_dpi;
    TPrintRect rect;
  };
  // With the screen at 150 x 75 dpi, 300 pixels across are 2 inches or 1200 dots, and 150 rows are
  // also 2 inches or 1200 dots. An axis with its own dpi ignores the screen: 150 rows at 300 dpi
  // are half an inch, or 300 dots.
  const Case cases[] = {
      {0, 0, {0, 0, 1200, 1200}},
      {0, 300, {0, 0, 1200, 300}},
      {600, 0, {0, 0, 300, 1200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x_dpi << " x " << c.y_dpi);
    FakePrinter fake(600);
    TDibGraphicPrinter printer(fake);
    printer.SetPrintMode(pmOriginalSize);
    TDibGraphic g;
    Picture(g, 300, 150, 96);
    g.SetXDpi(c.x_dpi);
    g.SetYDpi(c.y_dpi);
    EXPECT_NO_THROW(printer.Print(g));
    EXPECT_EQ(fake.drawn, c.rect);
  }
  SetScreenDpi(screen_x, screen_y);
}

TEST(DibGraphicPrinter, EmptyPictureIsRefusedBeforeThePrinterIsTouched) {
  for (int mode = pmOriginalSize; mode <= pmStretchToPage; ++mode) {
    FakePrinter fake(600);
    TDibGraphicPrinter printer(fake);
    printer.SetPrintMode(static_cast<TPrintMode>(mode));
    // Construction and SetPrintMode have both read the metrics, so the log is emptied to leave
    // just what Print does.
    fake.log.clear();
    TDibGraphic empty;
    try {
      printer.Print(empty);
      ADD_FAILURE() << "mode " << mode << " printed an empty picture";
    } catch (const EDedaravuError& e) {
      EXPECT_EQ(e.Message(), "Nothing to print");
    }
    EXPECT_TRUE(fake.log.empty()) << "mode " << mode;
    EXPECT_EQ(HourglassDepth(), 0);
  }
}

// Beyond 64 bits, and beyond the device's 32-bit coordinates.
TEST(DibGraphicPrinter, SizesOutOfRangeFailBeforeAnyJob) {
  // At 600 dpi, 4e6 inches are 2.4e9 dots, which fit in 64 bits but exceed the 32-bit limit of
  // 2147483647. Both sizes must end in the same error.
  for (const double inches : {1e300, 4e6}) {
    SCOPED_TRACE(inches);
    FakePrinter fake(600);
    TDibGraphicPrinter printer(fake);
    printer.SetPrintMode(pmSpecificWidth);
    printer.SetWidth(inches);
    TDibGraphic g;
    Picture(g, 10, 10, 96);
    try {
      printer.Print(g);
      ADD_FAILURE() << "printed";
    } catch (const base::Exception& e) {
      EXPECT_EQ(e.Message(), "DvMisc unit: Error in SafeTrunc.");
    }
    // The square picture sets portrait and the metrics are read again before the size is computed.
    // The error comes there, ahead of the title and BeginDoc, so there is no job to abort.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"metrics", "metrics", "portrait", "metrics"}));
    EXPECT_EQ(HourglassDepth(), 0);
  }
}

}  // namespace
}  // namespace imaging
