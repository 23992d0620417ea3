/*
 * Tests the scrolling picture view as a whole: zoom and centring, loading and saving, annotation
 * text, dragging, scroll bars, animation and reading ahead. A picture is shown or loaded, the view
 * makes a display copy at the current zoom, and the tests read the size of that copy, the bars,
 * the position of the inner widget and the order of events. The expected numbers rest on a view of
 * 300 x 200 pixels. Which formats load or save depends on a registry outside the view, so the
 * fixtures fill and clear it around each test. A second fixture leaves BMP out to force the way
 * through the platform picture and temporary files.
 */
#include "imaging/qt/image_scroll_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "imaging/formats/bitmap_graphic.h"
#include "imaging/formats/jpeg_graphic.h"
#include "imaging/formats/platform_picture.h"
#include "imaging/formats/png_graphic.h"
#include "imaging/formats/tiff_graphic.h"
#include "imaging/graphic_registry.h"
#include "imaging/imaging_limits.h"
#include "imaging/qt/tests/qt_test_application.h"
#include "imaging/qt/tests/view_fixture.h"
#include "imaging/temp_files.h"
#include "imaging/tests/codec_test_support.h"
#include "platform/base/fs.h"
#include "platform/ui/screen_cursor.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

using namespace imaging::testing;

std::vector<uint8_t> Saved(TDibGraphic& picture) {
  base::TMemoryStream stream;
  picture.SaveToStream(stream);
  return stream.Bytes();
}

std::vector<uint8_t> BitmapFile(int width, int height) {
  TBitmapGraphic picture;
  FillPattern(picture, width, height, ifTrueColor);
  return Saved(picture);
}

// The shown view with the registry holding BMP, PNG, TIFF and JPEG.
class ImageScrollBox : public ShownView {
 protected:
  void SetUp() override {
    ShownView::SetUp();
    RegisterBitmapGraphic();
    RegisterPngGraphic();
    RegisterTiffGraphic();
    RegisterJpegGraphic();
  }
  // The registry outlives the fixture, so it is cleared to keep these formats out of later tests.
  void TearDown() override {
    ShownView::TearDown();
    ClearDibGraphicRegistry();
  }
  // The thickness of a bar depends on the widget style, so it is asked for and not written as a
  // number.
  int BarExtent() const { return view_->verticalScrollBar()->sizeHint().width(); }

  test_support::TempDir dir_;
};

TEST_F(ImageScrollBox, EmptyPictureHidesEverythingAndRaisesNothing) {
  int events = 0;
  view_->OnZoomChange = [&](TImageScrollBox*, float) { ++events; };
  view_->OnRedraw = [&](TDibGraphic&) { ++events; };
  Show(500, 500);
  ASSERT_TRUE(view_->InnerImage()->isVisible());
  // Showing the picture has raised events of its own; counting starts afresh so that only Clear
  // and the zoom call are measured.
  events = 0;
  view_->Clear();
  EXPECT_FALSE(view_->InnerImage()->isVisible());
  EXPECT_FALSE(view_->HorzScrollBar().Visible());
  EXPECT_FALSE(view_->VertScrollBar().Visible());
  EXPECT_TRUE(view_->DisplayGraphic().IsEmpty());
  view_->SetZoomPercent(50);
  // Without a picture the zoom call is dropped altogether: the mode does not even change to
  // percent.
  EXPECT_EQ(view_->ZoomMode(), zmOriginalSize);
  EXPECT_EQ(events, 0);
}

// The smaller of the two ratios decides when the whole picture must fit. For 600 x 800 they are
// 300 / 600 = 0.5 and 200 / 800 = 0.25, which gives 150 x 200. zmFitHeight looks at the height
// alone, so 100 x 50 becomes 400 x 200, wider than the view.
TEST_F(ImageScrollBox, ZoomModesSizeTheDisplayCopy) {
  const struct {
    TZoomMode mode;
    int width, height;
    int display_width, display_height;
  } cases[] = {
      {zmOriginalSize, 150, 100, 150, 100},
      {zmFitToPage, 150, 50, 150, 50},   // smaller than the client: 100 %
      {zmFullPage, 150, 50, 300, 100},   // enlarged to fit
      {zmFullPage, 600, 800, 150, 200},  // the height decides
      {zmFitToPage, 600, 300, 300, 150},
      {zmFitHeight, 100, 50, 400, 200},
  };
  for (const auto& c : cases) {
    // Going through zmPercent makes the next call a real change of mode, also where two
    // neighbouring cases use the same one.
    view_->SetZoomMode(zmPercent);
    view_->SetZoomMode(c.mode);
    Show(c.width, c.height);
    EXPECT_EQ(view_->DisplayGraphic().Width(), c.display_width) << c.mode << " " << c.width;
    EXPECT_EQ(view_->DisplayGraphic().Height(), c.display_height) << c.mode << " " << c.width;
    EXPECT_EQ(view_->DisplayGraphic().ImageFormat(), ifTrueColor);
    EXPECT_EQ(view_->InnerImage()->size(), QSize(c.display_width, c.display_height));
  }
}

TEST_F(ImageScrollBox, ZoomPercentBelowATenthIsIgnoredAndSizesTruncate) {
  Show(1000, 10);
  view_->SetZoomPercent(0.05f);
  EXPECT_EQ(view_->ZoomMode(), zmOriginalSize);
  // 0.2 % of 1000 is 2, but of 10 it is 0.02, which would truncate to nothing; a side is kept at 1
  // pixel at least. The same holds for 10 % of 3 further down.
  view_->SetZoomPercent(0.2f);
  EXPECT_EQ(view_->DisplayGraphic().Width(), 2);
  EXPECT_EQ(view_->DisplayGraphic().Height(), 1);
  Show(3, 3);
  view_->SetZoomPercent(10);
  EXPECT_EQ(view_->DisplayGraphic().Width(), 1);
}

TEST_F(ImageScrollBox, NewZoomPercentIsReportedTwiceAndTheSameNotAtAll) {
  Show(100, 100);
  std::vector<float> reported;
  view_->OnZoomChange = [&](TImageScrollBox* sender, float zoom) {
    EXPECT_EQ(sender, view_);
    reported.push_back(zoom);
  };
  view_->SetZoomPercent(150);
  // One change of zoom calls the handler twice with the same value, so a handler must not count
  // calls as changes.
  EXPECT_EQ(reported, (std::vector<float>{150, 150}));
  reported.clear();
  view_->SetZoomPercent(150);
  EXPECT_TRUE(reported.empty());
}

TEST_F(ImageScrollBox, FitWidthDecidesTheHorizontalBarBeforeTheVertical) {
  view_->SetZoomMode(zmFitWidth);
  // The vertical bar narrows the client below the 300 pixels of the picture, yet no horizontal bar
  // follows. Otherwise the fit to the width would bring both bars.
  Show(150, 1000);  // 200 % wide: 300 x 2000
  EXPECT_TRUE(view_->VertScrollBar().Visible());
  EXPECT_FALSE(view_->HorzScrollBar().Visible()) << "not reconsidered after the vertical bar came";
  EXPECT_EQ(view_->ClientWidth(), 300 - BarExtent());
  EXPECT_EQ(view_->VertScrollBar().Range(), 2000);
}

TEST_F(ImageScrollBox, CentringUsesTheOuterSize) {
  view_->SetCentered(true);
  Show(400, 100);  // wider than the view: a horizontal bar, centred vertically
  ASSERT_TRUE(view_->HorzScrollBar().Visible());
  // The free height is taken from the whole view, (200 - 100) / 2 = 50, although the horizontal
  // bar covers part of it. Below, the width gives (300 - 100) / 2 = 100 in the same way.
  EXPECT_EQ(view_->InnerImage()->pos(), QPoint(0, 50));
  Show(100, 400);
  EXPECT_EQ(view_->InnerImage()->pos(), QPoint(100, 0));
}

TEST_F(ImageScrollBox, DisplayCopyObeysThePictureLimits) {
  Show(200, 200);
  const ImagingLimits saved = GetImagingLimits();
  // At 500 % the copy would have 1000 x 1000 pixels. That number alone is below 1,048,576, so it
  // is the memory for several bytes a pixel that exceeds the limit.
  SetImagingLimits({int64_t{1} << 20});
  EXPECT_THROW(view_->SetZoomPercent(500), base::EOutOfResources);
  // The limits are shared beyond this view and are put back before the next zoom, which also shows
  // that the view still works after the failure.
  SetImagingLimits(saved);
  view_->SetZoomPercent(100);
  EXPECT_EQ(view_->DisplayGraphic().Width(), 200);
}

TEST_F(ImageScrollBox, LoadRaisesItsEventsInOrder) {
  const std::string path = dir_ / "picture.bmp";
  WriteFileBytes(path, BitmapFile(40, 30));
  std::vector<std::string> seen;
  view_->OnReadWriteProgress = [&](const void*, uint8_t percent) {
    const std::string entry = "progress " + std::to_string(percent);
    // Keeps only the first and last percentage and folds repeats, so the test does not depend on
    // how many steps the reader reports.
    if ((percent == 0 || percent == 100) && (seen.empty() || seen.back() != entry)) seen.push_back(entry);
  };
  view_->OnNewGraphic = [&](TDibGraphic& g) { seen.push_back("new " + std::to_string(g.Width())); };
  view_->OnZoomChange = [&](TImageScrollBox*, float zoom) { seen.push_back("zoom " + std::to_string(int(zoom))); };
  view_->OnRedraw = [&](TDibGraphic&) { seen.push_back("redraw, file " + view_->FileName()); };
  view_->SetZoomMode(zmFullPage);
  view_->LoadFromFile(path, 1);
  // 40 x 30 in 300 x 200 allows 7.5 and 6.67 times; the smaller gives 666 after truncation. The
  // redraw still sees an empty file name, because the name is set only once loading has succeeded.
  EXPECT_EQ(seen, (std::vector<std::string>{"progress 0", "progress 100", "new 40", "zoom 666", "redraw, file "}));
  EXPECT_EQ(view_->FileName(), path);
  EXPECT_STREQ(view_->Graphic().ClassName(), "TBitmapGraphic");
}

TEST_F(ImageScrollBox, FailedLoadsAndSaves) {
  Show(10, 10);
  // No registered format recognises these bytes, so the load fails before the old picture is given
  // up.
  base::TMemoryStream junk(std::vector<uint8_t>(64, 0x55));
  try {
    view_->LoadFromStream(junk, 1);
    ADD_FAILURE();
  } catch (const EDedaravuError& e) {
    EXPECT_STREQ(e.what(), "Unable to determine graphic format");
  }
  EXPECT_EQ(view_->Graphic().Width(), 10) << "the old picture stays";
  base::TMemoryStream out;
  try {
    view_->SaveToStream(out, ".xyz");
    ADD_FAILURE();
  } catch (const EDedaravuError& e) {
    EXPECT_STREQ(e.what(), "Graphic files of .xyz format are not supported or not registered");
  }
  // The extension is refused before a single byte is written.
  EXPECT_EQ(out.Size(), 0);
  // Here the extension picks the format, so the old picture is already replaced when the truncated
  // file turns out to be unreadable. This differs from the failed detection above, which keeps it.
  base::TMemoryStream bad_bmp(std::vector<uint8_t>{'B', 'M', 0, 0});
  EXPECT_THROW(view_->LoadFromStreamByExtension(bad_bmp, ".bmp", 1), base::Exception);
  EXPECT_TRUE(view_->Graphic().IsEmpty()) << "a new empty picture";
}

TEST_F(ImageScrollBox, FailedSaveLeavesTheFileAsItWas) {
  const std::string path = dir_ / "photo.jpg";
  const std::vector<uint8_t> original{0xFF, 0xD8, 'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'};
  WriteFileBytes(path, original);
  // Saving this picture of 256 colours as JPEG raises an error, which provides a failure in the
  // middle of saving over an existing file.
  Show(20, 20, ifColor256);
  EXPECT_THROW(view_->SaveToFile(path), EJpegError);
  EXPECT_EQ(ReadFileBytes(path), original);
  // The view takes on a file name only after a successful save.
  EXPECT_EQ(view_->FileName(), "");
  EXPECT_EQ(base::ListDirectory(dir_).size(), 1u) << "no temporary file left";
  Show(20, 20);
  view_->SaveToFile(path);
  EXPECT_EQ(view_->FileName(), path);
  TJpegGraphic back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Width(), 20);
}

TEST(ImageScrollBoxExtension, OnlyLettersAndDigitsOfTheLastPartPass) {
  // Only what follows the last dot counts, and a slash after it means that there is no extension.
  // Other characters are dropped, so "b;m*p" becomes "bmp", and eleven letters are cut to eight.
  // Upper and lower case are kept.
  const std::pair<const char*, const char*> cases[] = {
      {"photo.JPG", "JPG"},   {".bmp", "bmp"},         {"x./some/path", ""},
      {"a.b;m*p", "bmp"},     {".abcdefghijk", "abcdefgh"}, {"dir.d/file", ""},
      {"noext", ""},          {".ä.x", "x"},
  };
  for (const auto& [name, clean] : cases) EXPECT_EQ(CleanExtension(name), clean) << name;
}

// Without BMP in the registry the view goes through the platform picture.
// Its temporary files go to a folder of this test's own (other test processes
// make and remove theirs in the shared one at the same time).
class ImageScrollBoxFallback : public ImageScrollBox {
 protected:
  void SetUp() override {
    ImageScrollBox::SetUp();
    // The base fixture has registered all four formats, so the registry is emptied and only PNG
    // put back.
    ClearDibGraphicRegistry();
    RegisterPngGraphic();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = runtime;
    setenv("XDG_RUNTIME_DIR", temp_.Path().c_str(), 1);
    // Stops the test at once if the temporary folder does not follow the variable, since the
    // checks for leftovers would then look at files of other processes.
    ASSERT_EQ(TempFolder(), temp_.Path());
  }
  void TearDown() override {
    // An empty optional means that the variable did not exist before; it is then removed and not
    // set to an empty string.
    if (saved_runtime_)
      setenv("XDG_RUNTIME_DIR", saved_runtime_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    ImageScrollBox::TearDown();
  }
  std::vector<std::string> TempLeftovers() const {
    std::vector<std::string> names;
    for (const base::DirEntry& e : base::ListDirectory(TempFolder(), "Dv*")) names.push_back(e.name);
    return names;
  }

  test_support::TempDir temp_{"runtime"};
  std::optional<std::string> saved_runtime_;
};

TEST_F(ImageScrollBoxFallback, UnknownExtensionFailsLeavesNothingAndAnEmptyView) {
  Show(10, 10);
  // Compared with the list after the failure, so the test does not assume that the folder starts
  // empty.
  const std::vector<std::string> before = TempLeftovers();
  std::vector<int> progress;
  view_->OnReadWriteProgress = [&](const void* sender, uint8_t percent) {
    EXPECT_EQ(sender, view_);
    progress.push_back(percent);
  };
  // The stream holds a valid bitmap; only the extension is unknown. The failure shows that the
  // content is not used to guess the format here.
  base::TMemoryStream stream(BitmapFile(5, 5));
  try {
    view_->LoadFromStreamByExtension(stream, ".xyz", 1);
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Unknown picture file extension (.xyz)");
  }
  // Progress stops at 25: the failure comes before the 90 and 100 that a successful load reports.
  EXPECT_EQ(progress, (std::vector<int>{0, 25}));
  EXPECT_TRUE(view_->Graphic().IsEmpty());
  EXPECT_EQ(TempLeftovers(), before);
}

TEST_F(ImageScrollBoxFallback, StreamIsReadFromItsPositionAndANamedFileIsNeverUsed) {
  // The "extension" names an existing picture; the stream holds another one.
  const std::string other = dir_ / "other.bmp";
  WriteFileBytes(other, BitmapFile(7, 7));
  // Thirteen foreign bytes precede the bitmap. Reading from the start of the stream would meet
  // them and fail.
  std::vector<uint8_t> bytes(13, 0xEE);
  const std::vector<uint8_t> file = BitmapFile(5, 4);
  bytes.insert(bytes.end(), file.begin(), file.end());
  base::TMemoryStream stream(bytes);
  stream.SetPosition(13);
  std::vector<int> progress;
  view_->OnReadWriteProgress = [&](const void*, uint8_t percent) { progress.push_back(percent); };
  view_->LoadFromStreamByExtension(stream, other, 0);
  // The sizes tell the sources apart: 5 wide is the stream, 7 wide would be the file whose name
  // was passed as the extension.
  EXPECT_EQ(view_->Graphic().Width(), 5);
  EXPECT_STREQ(view_->Graphic().ClassName(), "TDibGraphic");
  EXPECT_EQ(progress, (std::vector<int>{0, 25, 90, 100}));
  EXPECT_EQ(ReadFileBytes(other), BitmapFile(7, 7));
  // LoadFromFile reads its own file without a copy.
  view_->LoadFromFile(other, 1);
  EXPECT_EQ(view_->Graphic().Width(), 7);
}

TEST_F(ImageScrollBox, AnnotationTextTravelsFromTiffToTiff) {
  TTiffGraphic tiff;
  FillPattern(tiff, 16, 16, ifTrueColor);
  tiff.SetAnnotationText("(1)(2)(1)(2)(3)(4)(1)(65280)(1)(1)(4)");
  WriteFileBytes(dir_ / "a.tif", Saved(tiff));
  TPngGraphic png;
  FillPattern(png, 8, 8, ifTrueColor);
  WriteFileBytes(dir_ / "b.png", Saved(png));
  view_->LoadFromFile(dir_ / "a.tif", 1);
  EXPECT_EQ(view_->Annotations(), tiff.AnnotationText());
  view_->LoadFromFile(dir_ / "b.png", 1);
  EXPECT_EQ(view_->Annotations(), tiff.AnnotationText()) << "another format keeps the text";
  base::TMemoryStream out;
  // The picture now comes from the PNG and the text from the earlier TIFF. The width of 8 and the
  // text read back show that both are joined in the saved file.
  view_->SaveToStream(out, ".tif");
  out.SetPosition(0);
  TTiffGraphic back;
  back.LoadFromStream(out);
  EXPECT_EQ(back.AnnotationText(), tiff.AnnotationText());
  EXPECT_EQ(back.Width(), 8);
  view_->Clear();
  EXPECT_EQ(view_->Annotations(), "");
}

TEST_F(ImageScrollBox, DragMovesThePictureWithTheHand) {
  ASSERT_NE(dynamic_cast<TDragMouseHandler*>(view_->MouseHandler()), nullptr);
  Show(100, 100);
  QWidget* image = view_->InnerImage();
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(50, 50));
  // A picture of 100 x 100 has nowhere to go in 300 x 200, so the press does not start a drag.
  EXPECT_FALSE(view_->MouseHandler()->Pressed()) << "the picture fits";
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(50, 50));

  Show(1000, 1000);
  QTest::mousePress(image, Qt::RightButton, {}, QPoint(50, 50));
  EXPECT_FALSE(view_->MouseHandler()->Pressed()) << "the right button is ignored";
  QTest::mouseRelease(image, Qt::RightButton, {}, QPoint(50, 50));

  std::vector<QPoint> downs;
  view_->OnImageMouseDown = [&](TImageScrollBox*, ui::MouseButton, ui::ShiftState, int x, int y) {
    downs.emplace_back(x, y);
  };
  const int before = ui::ScreenCursor();
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_EQ(ui::ScreenCursor(), ui::crHandClosed);
  EXPECT_EQ(downs, (std::vector<QPoint>{{200, 150}}));
  // The hand moves by (-30, -20), the picture goes along, and the bars stand at 30 and 20.
  QTest::mouseMove(image, QPoint(170, 130));
  EXPECT_EQ(view_->HorzScrollBar().Position(), 30);
  EXPECT_EQ(view_->VertScrollBar().Position(), 20);
  EXPECT_EQ(image->pos(), QPoint(-30, -20));
  // Points are relative to the picture widget. As that has moved by (-30, -20), the mouse, unmoved
  // in the view, is over (200, 150) again.
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_EQ(ui::ScreenCursor(), before);

  // A cursor set by someone else during the drag stays.
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(10, 10));
  // The end of a drag restores the former cursor only if the closed hand is still the current one.
  ui::SetScreenCursor(ui::crHourGlass);
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(ui::ScreenCursor(), ui::crHourGlass);
  ui::SetScreenCursor(before);
}

TEST_F(ImageScrollBox, ScrollBarDragBeginsAndEndsOnce) {
  Show(1000, 100);
  int begins = 0, ends = 0;
  view_->OnBeginScroll = [&](TImageScrollBox*) { ++begins; };
  view_->OnEndScroll = [&](TImageScrollBox*) { ++ends; };
  QScrollBar* bar = view_->horizontalScrollBar();
  // Holding the slider makes the three moves one gesture: one begin at the first and no end before
  // the release.
  bar->setSliderDown(true);
  for (int i = 1; i <= 3; ++i) {
    bar->setSliderPosition(i * 50);
    EXPECT_EQ(view_->InnerImage()->x(), -i * 50);
  }
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 0);
  bar->setSliderDown(false);
  EXPECT_EQ(ends, 1);
  // A keyboard step is a gesture of its own.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // Lets the event loop run before the counts are read, so that an end delivered through it is
  // included.
  QTest::qWait(1);
  EXPECT_EQ(begins, 2);
  EXPECT_EQ(ends, 2);
}

TEST_F(ImageScrollBox, FramesAnimateFromTheTimer) {
  base::TMemoryStream stream;
  for (int page = 0; page < 3; ++page) {
    TTiffGraphic frame;
    // The frames are 10, 11 and 12 pixels wide, so the width of the display copy identifies the
    // frame.
    FillPattern(frame, 10 + page, 10, ifTrueColor);
    if (page == 0)
      frame.SaveToStream(stream);
    else
      frame.AppendToStream(stream);
  }
  WriteFileBytes(dir_ / "frames.tif", stream.Bytes());
  view_->LoadFromFile(dir_ / "frames.tif", 0);
  ASSERT_EQ(view_->FrameCount(), 3);
  EXPECT_EQ(view_->CurrentFrame(), 1);
  view_->SetCurrentFrame(3);
  EXPECT_EQ(view_->DisplayGraphic().Width(), 12);
  // Calls the tick directly to test the step from the last frame to the first without waiting for
  // the timer.
  view_->FrameTimerTick();
  EXPECT_EQ(view_->CurrentFrame(), 1) << "after the last comes the first";
  view_->Graphic().SetFrameDelay(10);
  view_->SetAnimate(true);
  // Frame 1 is only 10 wide; during the animation the widget keeps the room of the widest frame.
  EXPECT_EQ(view_->InnerImage()->width(), 12) << "room for the widest frame";
  EXPECT_TRUE(QTest::qWaitFor([&] { return view_->CurrentFrame() == 3; }, 5000));
  view_->SetAnimate(false);
  // Frames count from 1 to FrameCount(), so 4 of 3 is refused with an exception.
  EXPECT_THROW(view_->SetCurrentFrame(4), EDedaravuError);
}

TEST_F(ImageScrollBox, ReadAheadPictureIsTakenByNameInAnyCase) {
  const std::string path = dir_ / "Ahead.bmp";
  WriteFileBytes(path, BitmapFile(33, 22));
  view_->SetReadAheadFileName(path);
  // The file may be deleted only after the reading thread has ended, or it could vanish while
  // being read.
  ASSERT_TRUE(QTest::qWaitFor([] { return TReadGraphicThread::Running() == 0; }, 10000));
  base::DeleteFile(path);  // taken without reading the file again
  const std::string other_case = dir_ / "aHEAD.BMP";
  view_->LoadFromFile(other_case, 1);
  EXPECT_EQ(view_->Graphic().Width(), 33);
  EXPECT_EQ(view_->ReadAheadFileName(), "");
  // The view takes the name as it was asked for, not the spelling used for reading ahead.
  EXPECT_EQ(view_->FileName(), other_case);
  // The picture read ahead can be taken once. This second load has to open the file, which no
  // longer exists.
  EXPECT_THROW(view_->LoadFromFile(path, 1), base::EFOpenError);
}

}  // namespace
}  // namespace imaging
