#include "imaging/qt/qt_print_device.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <filesystem>

#include "imaging/qt/tests/qt_test_application.h"
#include "imaging/tests/reference_tools.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

using testing::RgbImage;

// 30 x 20: red left half, blue right half, a green band over the top quarter;
// any turn or mirror of the picture moves a colour.
void Flag(TDibGraphic& g) {
  g.NewImage(30, 20, ifTrueColor, nullptr, 96, 96);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      g.SetPixels(x, y, y < 5 ? MakeRgbQuad(0, 255, 0) : (x < 15 ? MakeRgbQuad(255, 0, 0) : MakeRgbQuad(0, 0, 255)));
}

// A printer writing A4 PDF files (20 mm unprintable on every side) into a
// scratch folder, its device, a picture printer on it and the flag to print.
class PdfPrint : public ::testing::Test {
 protected:
  PdfPrint() : qprinter(QPrinter::HighResolution), device(qprinter), printer(device) {
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setPageSize(QPageSize(QPageSize::A4));
    qprinter.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    Flag(flag);
  }
  static void SetUpTestSuite() { testing::QtTestApp(); }
  std::string Output(const std::string& name) {
    const std::string path = dir / name;
    qprinter.setOutputFileName(QString::fromStdString(path));
    return path;
  }
  // The first page as pdftoppm draws it at Dpi.
  RgbImage Render(const std::string& pdf, int dpi) {
    RgbImage page;
    const std::string out = pdf + ".page";
    EXPECT_EQ(testing::RunTool({"/usr/bin/pdftoppm", "-r", std::to_string(dpi), "-singlefile", pdf, out}), 0);
    EXPECT_TRUE(testing::ParsePnm(testing::ReadFileBytes(out + ".ppm"), page));
    return page;
  }

  test_support::TempDir dir{"tarvel-print"};
  QPrinter qprinter;
  TQtPrintDevice device;
  TDibGraphicPrinter printer;
  TDibGraphic flag;
};

const char* ColourAt(const RgbImage& page, int x, int y) {
  const uint8_t* p = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
  const auto is = [p](int r, int g, int b) {
    return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
  };
  if (is(255, 255, 255)) return "white";
  if (is(255, 0, 0)) return "red";
  if (is(0, 255, 0)) return "green";
  if (is(0, 0, 255)) return "blue";
  return "other";
}

TEST_F(PdfPrint, PlacesThePictureFromThePaperEdgeOnALandscapePage) {
  ASSERT_TRUE(testing::ToolExists("/usr/bin/pdftoppm")) << "poppler-utils is missing";
  const std::string pdf = Output("print.pdf");
  // 3 x 2 inches asks for a landscape page; 2 and 1.5 inches from the
  // paper's edge lie beyond the 20 mm border.
  printer.SetPrintMode(pmSpecificWidthAndHeight);
  printer.SetWidth(3);
  printer.SetHeight(2);
  printer.SetLeftMargin(2);
  printer.SetTopMargin(1.5);
  printer.SetTitle("Tarvel Graphic Print");
  printer.Print(flag);
  EXPECT_FALSE(device.Printing());
  EXPECT_EQ(printer.Metrics().LogPixelsX, qprinter.resolution());
  EXPECT_GT(printer.Metrics().HorzRes, printer.Metrics().VertRes);

  // 50 pixels per inch: the picture covers x 100..250 and y 75..175.
  const RgbImage page = Render(pdf, 50);
  ASSERT_FALSE(page.rgb.empty());
  EXPECT_NEAR(page.width, 585, 1);   // 297 mm
  EXPECT_NEAR(page.height, 413, 1);  // 210 mm
  const struct {
    int x, y;
    const char* colour;
  } probes[] = {
      {104, 80, "green"}, {246, 80, "green"}, {104, 170, "red"},    {215, 120, "blue"}, {246, 170, "blue"},
      {96, 120, "white"}, {254, 120, "white"}, {175, 71, "white"}, {175, 179, "white"}, {30, 30, "white"},
  };
  for (const auto& p : probes) EXPECT_STREQ(ColourAt(page, p.x, p.y), p.colour) << p.x << ", " << p.y;

  const std::string info = dir / "info.txt";
  ASSERT_EQ(testing::RunTool({"/usr/bin/pdfinfo", pdf}, info), 0);
  const std::vector<uint8_t> text = testing::ReadFileBytes(info);
  EXPECT_NE(std::string(text.begin(), text.end()).find("Tarvel Graphic Print"), std::string::npos);
}

TEST_F(PdfPrint, RefusedJobStartPassesToTheCallerAndLeavesNoJob) {
  const std::string pdf = Output("missing/print.pdf");
  try {
    printer.Print(flag);
    ADD_FAILURE() << "printed into a missing folder";
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.Message(), "Printing could not be started");
  }
  EXPECT_FALSE(device.Printing());
  EXPECT_EQ(HourglassDepth(), 0);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // Drawing outside a job is refused, not sent to a dead painter.
  EXPECT_THROW(device.StretchDraw({0, 0, 10, 10}, flag), base::Exception);
}

// The process keeps one printer: a job that failed half-way must leave it
// able to print the next.
TEST_F(PdfPrint, AbortedJobLeavesThePrinterReadyForTheNext) {
  Output("first.pdf");
  device.BeginDoc();
  EXPECT_THROW(device.BeginDoc(), base::Exception);
  device.Abort();
  EXPECT_FALSE(device.Printing());
  EXPECT_THROW(device.EndDoc(), base::Exception);

  const std::string pdf = Output("second.pdf");
  printer.Print(flag);
  const RgbImage page = Render(pdf, 20);
  ASSERT_FALSE(page.rgb.empty());
  // Full page on landscape A4: the top band is green right inside the border.
  EXPECT_STREQ(ColourAt(page, 20, 20), "green");
}

}  // namespace
}  // namespace imaging
