/*
 * Checks the picture base class: memory layout, palettes, pixel access, copying, file saving and
 * frames. NewImage sets size, format and palette, and the pixel tests build on the zeroed,
 * bottom-up rows it leaves. Small subclasses supply the stream formats that the base class lacks,
 * one to fail halfway through a save and one to deliver several images. Tests that change the
 * process-wide limits or timer factory put them back before they end.
 */
#include "imaging/dib_graphic.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "imaging/imaging_limits.h"
#include "imaging/tests/reference_tools.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

struct LayoutCase {
  int width;
  TImageFormat format;
  int64_t bytes_per_line;
  uint32_t colours_used;
};

TEST(NewImage, RowLayoutAndPaletteByFormat) {
  // Rows round up to whole groups of four bytes. For example, 33 pixels of 1 bit need 5 bytes and
  // take 8, and 3 pixels of 24 bits need 9 and take 12.
  const LayoutCase cases[] = {
      {1, ifBlackWhite, 4, 2},   {33, ifBlackWhite, 8, 2},  {10, ifColor256, 12, 256},
      {3, ifTrueColor, 12, 0},   {4, ifTrueColor, 12, 0},   {9, ifGray16, 8, 16},
      {7, ifColor16, 4, 16},     {5, ifGray256, 8, 256},
  };
  for (const LayoutCase& c : cases) {
    TDibGraphic g;
    g.NewImage(c.width, 3, c.format, nullptr, 0, 0);
    const TBitmapInfoHeader& h = g.BitmapInfo().bmiHeader;
    EXPECT_EQ(g.BytesPerLine(), c.bytes_per_line) << c.width << " " << int(c.format);
    EXPECT_EQ(h.biClrUsed, c.colours_used);
    EXPECT_EQ(h.biSizeImage, 3 * c.bytes_per_line);
    EXPECT_EQ(h.biBitCount, BitCountOf(c.format));
    EXPECT_EQ(h.biPlanes, 1);
    // A resolution of 0 passed to NewImage means that of the screen.
    EXPECT_EQ(g.XDpi(), ScreenXDpi());
    // ASSERT stops at the first nonzero byte instead of reporting every one.
    for (int64_t i = 0; i < g.ImageSize(); ++i) ASSERT_EQ(g.Bits()[i], 0);
    if (c.format != ifTrueColor) {
      EXPECT_EQ(g.LogPalette()->palNumEntries, c.colours_used);
      const TPaletteEntry& last = g.LogPalette()->palPalEntry[c.colours_used - 1];
      // The palette is held twice, as a logical palette and as the colour table of the bitmap
      // header, and the two must agree.
      EXPECT_EQ(g.BitmapInfo().bmiColors[c.colours_used - 1], MakeRgbQuad(last.peRed, last.peGreen, last.peBlue));
    }
  }
}

TEST(NewImage, StoresResolutionAsPixelsPerMetre) {
  TDibGraphic g;
  g.NewImage(1, 1, ifBlackWhite, nullptr, 300, 72);
  // 300 / 0.0254 = 11811.02 and 72 / 0.0254 = 2834.6, both rounded to the nearest. The way back
  // must round too: 11811 * 0.0254 is 299.9994, which would be cut to 299.
  EXPECT_EQ(g.BitmapInfo().bmiHeader.biXPelsPerMeter, 11811);
  EXPECT_EQ(g.BitmapInfo().bmiHeader.biYPelsPerMeter, 2835);
  EXPECT_EQ(g.XDpi(), 300);
  EXPECT_EQ(g.YDpi(), 72);
}

TEST(NewImage, RefusesSizesOutsideTheLimitsAndLeavesThePictureEmpty) {
  // The sides are 64-bit so that sizes beyond 32 bits arrive whole. A width of 2^32 cut to 32 bits
  // would be 0, and 65536 x 65536 in true colour needs about 12.9 billion bytes.
  const struct {
    int64_t width, height;
    TImageFormat format;
  } cases[] = {
      {0, 10, ifTrueColor},          {10, 0, ifTrueColor},          {-1, 10, ifGray256},
      {65536, 65536, ifTrueColor},   {int64_t{1} << 31, 1, ifBlackWhite},
      {int64_t{1} << 32, 1, ifTrueColor}, {1, int64_t{1} << 40, ifGray256},
  };
  for (const auto& c : cases) {
    TDibGraphic g;
    // Starts from a valid picture, so the check below shows that a refused call also drops the old
    // contents.
    g.NewImage(4, 4, ifTrueColor, nullptr, 0, 0);
    EXPECT_THROW(g.NewImage(c.width, c.height, c.format, nullptr, 0, 0), base::EOutOfResources)
        << c.width << "x" << c.height;
    EXPECT_TRUE(g.IsEmpty());
  }
}

TEST(NewImage, HonoursALoweredCap) {
  const ImagingLimits saved = GetImagingLimits();
  SetImagingLimits(ImagingLimits{1000});
  TDibGraphic g;
  EXPECT_NO_THROW(g.NewImage(10, 25, ifGray256, nullptr, 0, 0));  // 12 x 25 = 300
  // 100 x 100 bytes is 10,000, above the cap of 1,000.
  EXPECT_THROW(g.NewImage(100, 100, ifGray256, nullptr, 0, 0), base::EOutOfResources);
  // The limit applies to the whole process, so later tests would inherit it. The checks above use
  // EXPECT, which does not return early and skip this line.
  SetImagingLimits(saved);
}

TEST(NewImage, TakesItsOwnPaletteAgain) {
  TLogPalette palette;
  palette.palNumEntries = 2;
  palette.palPalEntry[1] = TPaletteEntry{1, 2, 3, 0};
  TDibGraphic g;
  g.NewImage(4, 4, ifColor16, &palette, 0, 0);
  // The palette passed in belongs to the picture being rebuilt, so NewImage must not clear or free
  // it before taking its entries.
  g.NewImage(8, 2, ifColor16, g.LogPalette(), 0, 0);
  EXPECT_EQ(g.LogPalette()->palNumEntries, 2);
  EXPECT_EQ(g.LogPalette()->palPalEntry[1], (TPaletteEntry{1, 2, 3, 0}));
}

TEST(NewImage, RefusesAnUnknownFormat) {
  TDibGraphic g;
  // A bad format raises a different exception type from a bad size.
  EXPECT_THROW(g.NewImage(2, 2, static_cast<TImageFormat>(6), nullptr, 0, 0), EDedaravuError);
  EXPECT_TRUE(g.IsEmpty());
}

TEST(Pixels, RowZeroIsTheTopRowOfBottomUpMemory) {
  TDibGraphic g;
  g.NewImage(2, 3, ifTrueColor, nullptr, 0, 0);
  g.SetPixels(1, 0, MakeRgbQuad(10, 20, 30));
  // The top row of three is the last in memory, two rows past the start. Pixel 1 begins at byte 3
  // of it.
  const uint8_t* last_row = g.Bits() + 2 * g.BytesPerLine();
  EXPECT_EQ(last_row[3], 30);  // blue first
  EXPECT_EQ(last_row[5], 10);
  EXPECT_EQ(g.ScanLine(0), last_row);
  EXPECT_EQ(g.Pixels(1, 0), MakeRgbQuad(10, 20, 30));
}

TEST(Pixels, PackedFormatsKeepTheirNeighbours) {
  for (TImageFormat format : {ifBlackWhite, ifGray16, ifColor16, ifGray256}) {
    TDibGraphic g;
    g.NewImage(9, 2, format, nullptr, 0, 0);
    // The highest index of the format, such as 15 for 4 bits. Alternating it with 0 makes any
    // spill into a neighbouring pixel visible.
    const int top = (1 << BitCountOf(format)) - 1;
    for (int x = 0; x < 9; ++x) g.SetPaletteIndex(x, 1, static_cast<uint8_t>(x % 2 ? top : 0));
    for (int x = 0; x < 9; ++x) EXPECT_EQ(g.PaletteIndex(x, 1), x % 2 ? top : 0) << int(format) << " " << x;
    for (int x = 0; x < 9; ++x) EXPECT_EQ(g.PaletteIndex(x, 0), 0);
  }
  TDibGraphic bw;
  bw.NewImage(8, 1, ifBlackWhite, nullptr, 0, 0);
  bw.SetPaletteIndex(0, 0, 1);
  EXPECT_EQ(bw.ScanLine(0)[0], 0x80);  // leftmost pixel in the top bit
}

TEST(Pixels, WritingAColourStoresTheNearestEntry) {
  const struct {
    TImageFormat format;
    TRGBQuad colour;
    uint8_t index;
  } cases[] = {
      {ifBlackWhite, MakeRgbQuad(128, 128, 128), 1},
      {ifBlackWhite, MakeRgbQuad(127, 127, 127), 0},
      {ifColor16, MakeRgbQuad(255, 0, 0), 4},
      {ifColor16, MakeRgbQuad(85, 0, 0), 0},  // as near as entry 4: the first wins
      {ifGray16, MakeRgbQuad(34, 34, 34), 2},
  };
  for (const auto& c : cases) {
    TDibGraphic g;
    g.NewImage(2, 2, c.format, nullptr, 0, 0);
    g.SetPixels(1, 1, c.colour);
    g.SetPixels(0, 0, c.colour);  // second lookup through the cache
    EXPECT_EQ(g.PaletteIndex(1, 1), c.index) << int(c.format);
    EXPECT_EQ(g.PaletteIndex(0, 0), c.index);
  }
}

TEST(Pixels, PaletteIndexOfTrueColourRaises) {
  TDibGraphic g;
  g.NewImage(2, 2, ifTrueColor, nullptr, 0, 0);
  // The exact message is compared, so its wording is part of what must be kept.
  try {
    g.PaletteIndex(0, 0);
    FAIL();
  } catch (const EDedaravuError& e) {
    EXPECT_STREQ(e.what(), "The image does not have a palette");
  }
  EXPECT_THROW(g.SetPaletteIndex(0, 0, 1), EDedaravuError);
}

TEST(Dimensions, ChangeOnlyThroughNewImage) {
  TDibGraphic g;
  try {
    g.SetWidth(5);
    FAIL();
  } catch (const EDedaravuError& e) {
    EXPECT_STREQ(e.what(), "Dimensions must be change with the NewImage method");
  }
  EXPECT_THROW(g.SetHeight(5), EDedaravuError);
}

TEST(Fill, SetsEveryPixelAndNoPadding) {
  TDibGraphic g;
  g.NewImage(3, 4, ifTrueColor, nullptr, 0, 0);
  g.Fill(MakeRgbQuad(1, 2, 3));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(g.Pixels(x, y), MakeRgbQuad(1, 2, 3));
  // Three pixels fill bytes 0 to 8 of a 12-byte row, so byte 9 is the first padding byte.
  EXPECT_EQ(g.ScanLine(2)[9], 0);
}

TEST(Assign, CopiesFormatPaletteResolutionAndDelay) {
  TLogPalette palette;
  palette.palNumEntries = 3;
  palette.palPalEntry[2] = TPaletteEntry{9, 8, 7, 0};
  TDibGraphic source;
  source.NewImage(5, 2, ifColor256, &palette, 200, 100);
  source.SetPaletteIndex(4, 1, 2);
  source.SetFrameDelay(55);
  TDibGraphic copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.ImageFormat(), ifColor256);
  EXPECT_EQ(copy.LogPalette()->palNumEntries, 3);
  EXPECT_EQ(copy.Pixels(4, 1), MakeRgbQuad(9, 8, 7));
  EXPECT_EQ(copy.XDpi(), 200);
  EXPECT_EQ(copy.YDpi(), 100);
  EXPECT_EQ(copy.FrameDelay(), 55);
  // Compares the whole buffer, row padding included.
  EXPECT_EQ(std::memcmp(copy.Bits(), source.Bits(), static_cast<size_t>(source.ImageSize())), 0);

  // Assigning an empty picture or a null pointer empties the target instead of raising.
  TDibGraphic empty;
  copy.Assign(&empty);
  EXPECT_TRUE(copy.IsEmpty());
  source.Assign(nullptr);
  EXPECT_TRUE(source.IsEmpty());
}

TEST(SaveToStream, PlainPictureRefusesInsteadOfWritingNothing) {
  TDibGraphic g;
  g.NewImage(2, 2, ifTrueColor, nullptr, 0, 0);
  base::TMemoryStream stream;
  try {
    g.SaveToStream(stream);
    FAIL();
  } catch (const EDedaravuError& e) {
    EXPECT_STREQ(e.what(), "Method \"SaveToStream\" not implemented for TDibGraphic class");
  }
  // Appending is refused in the same way as saving.
  EXPECT_THROW(g.AppendToStream(stream), EDedaravuError);
}

// Writes "new picture" in two halves; the second half fails when asked.
class THalfWrittenGraphic : public TDibGraphic {
 public:
  bool fail = true;
  void SaveToStream(base::TStream& stream) override {
    // These four bytes go out before the failure, so a writer working directly on the target file
    // would already have damaged it.
    stream.WriteBuffer("new ", 4);
    if (fail) throw EDedaravuError("disk trouble");
    stream.WriteBuffer("picture", 7);
  }
};

// SaveToFile may replace the target only after the writer has finished, and must remove whatever
// it wrote if the writer throws.
TEST(SaveToFile, FailingWriterLeavesTheFileByteIdenticalAndNoTemporary) {
  test_support::TempDir dir;
  const std::string path = dir / "photo.bmp";
  const std::vector<uint8_t> original{'B', 'M', 'o', 'l', 'd', 0, 1, 2};
  testing::WriteFileBytes(path, original);
  // An explicit mode, compared again after the successful save, because a newly created file would
  // not have it by itself.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  THalfWrittenGraphic g;
  EXPECT_THROW(g.SaveToFile(path), EDedaravuError);
  EXPECT_EQ(testing::ReadFileBytes(path), original);
  // The one entry is photo.bmp itself.
  EXPECT_EQ(base::ListDirectory(dir, "*").size(), 1u) << "no temporary file left";

  g.fail = false;
  g.SaveToFile(path);
  const std::vector<uint8_t> written = testing::ReadFileBytes(path);
  EXPECT_EQ(std::string(written.begin(), written.end()), "new picture");
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file keeps its mode";
  EXPECT_EQ(base::ListDirectory(dir, "*").size(), 1u);
}

// A format of N one-byte images: byte i is the gray level of image i + 1.
class TByteFramesGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TByteFramesGraphic";
  static bool CanLoadFromStream(base::TStream&) { return false; }
  // Lets the base class create further objects of this type, so that loaded frames report this
  // class name.
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TByteFramesGraphic>(); }
  int GetImageCount(base::TStream& stream) override {
    // Counts from the current position, not from the start of the stream.
    return static_cast<int>(stream.Size() - stream.Position());
  }
  void ReadImage(base::TStream& stream, int index) override {
    // Image numbers start at 1 and are relative to the current position, so the stream must stand
    // at the first image before each call.
    stream.Seek(index - 1, base::TSeekOrigin::soCurrent);
    uint8_t level = 0;
    stream.ReadBuffer(&level, 1);
    NewImage(1, 1, ifGray256, nullptr, 72, 72);
    SetPaletteIndex(0, 0, level);
  }
};

// Never fires by itself. The test calls FrameTimerTick instead, so nothing depends on real time.
class ManualTimer : public TFrameTimer {
 public:
  explicit ManualTimer(int* starts) : starts_(starts) {}
  void Start(int) override { ++*starts_; }
  void Stop() override {}

 private:
  int* starts_;
};

TEST(Frames, LoadAllFramesReadsEveryImageAndShowsTheFirst) {
  TByteFramesGraphic g;
  g.SetLoadAllFrames(true);
  base::TMemoryStream stream(std::vector<uint8_t>{10, 20, 30});
  g.LoadFromStream(stream);
  ASSERT_EQ(g.FrameCount(), 3);
  EXPECT_EQ(g.CurrentFrame(), 1);
  // Pixel access on the picture answers for the current frame.
  EXPECT_EQ(g.PaletteIndex(0, 0), 10);
  EXPECT_EQ(g.Frame(3).PaletteIndex(0, 0), 30);
  EXPECT_STREQ(g.Frame(2).ClassName(), "TByteFramesGraphic");
  // Valid frame numbers here are 1 to 3, and both the reader and the setter refuse others.
  EXPECT_THROW(g.Frame(4), EDedaravuError);
  EXPECT_THROW(g.SetCurrentFrame(0), EDedaravuError);
}

// A single image is held by the picture itself: no frame list is made and the flag is switched
// off.
TEST(Frames, OneImageStreamClearsLoadAllFrames) {
  TByteFramesGraphic g;
  g.SetLoadAllFrames(true);
  base::TMemoryStream stream(std::vector<uint8_t>{42});
  g.LoadFromStream(stream);
  EXPECT_FALSE(g.LoadAllFrames());
  EXPECT_EQ(g.FrameCount(), 0);
  EXPECT_EQ(g.PaletteIndex(0, 0), 42);
}

// With no images to load, showing the first frame is what fails, and the message names it.
TEST(Frames, EmptyMultiImageStreamRaisesFrameOne) {
  TByteFramesGraphic g;
  g.SetLoadAllFrames(true);
  base::TMemoryStream stream;
  try {
    g.LoadFromStream(stream);
    FAIL();
  } catch (const EDedaravuError& e) {
    EXPECT_STREQ(e.what(), "Frame 1 does not exist");
  }
}

TEST(Frames, TimerIsMadeLazilyAndTicksCycleThroughTheFrames) {
  int made = 0;
  int starts = 0;
  // The factory captures local counters by reference, so it has to be removed before they go out
  // of scope. The tick callback it receives is ignored.
  SetFrameTimerFactory([&](std::function<void()>) -> std::unique_ptr<TFrameTimer> {
    ++made;
    return std::make_unique<ManualTimer>(&starts);
  });
  {
    TByteFramesGraphic g;
    g.SetAnimate(true);  // no frames: no timer
    EXPECT_EQ(made, 0);
    g.SetAnimate(false);
    g.SetLoadAllFrames(true);
    base::TMemoryStream stream(std::vector<uint8_t>{1, 2, 3});
    g.LoadFromStream(stream);
    EXPECT_EQ(made, 0);
    int changes = 0;
    // Attached after loading, so only changes from here on are counted.
    g.OnChange = [&](TDibGraphic&) { ++changes; };
    g.SetAnimate(true);
    EXPECT_EQ(made, 1);
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
      g.FrameTimerTick();
      shown.push_back(g.PaletteIndex(0, 0));
    }
    // The picture starts on frame 1, so the first tick shows 2, the third wraps to 1 and the
    // fourth ends on 2.
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 1, 2}));
    EXPECT_EQ(changes, 4);
    g.SetCurrentFrame(2);  // already shown: no change event
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(made, 1);
  }
  SetFrameTimerFactory(nullptr);
}

TEST(PeekBytes, ShortStreamAnswersFalseAndKeepsThePosition) {
  base::TMemoryStream stream(std::vector<uint8_t>{1, 2, 3});
  stream.SetPosition(1);
  uint8_t buffer[4];
  // From position 1 only two bytes remain, so four cannot be had but two can.
  EXPECT_FALSE(PeekBytes(stream, buffer, 4));
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_TRUE(PeekBytes(stream, buffer, 2));
  EXPECT_EQ(buffer[1], 3);
  EXPECT_EQ(stream.Position(), 1);
}

}  // namespace
}  // namespace imaging
