/*
 * Builds metafiles in memory, plays them through the installed player and checks the resulting
 * pixels. Played() is the common path: bytes go into a stream, the stream into a fresh picture,
 * and the tests read that picture's size and pixels. Expected values come from pictures saved by
 * the library itself, from hand-picked probe points, from a second playback of the same bytes, or
 * from external renderers run on the same file. The comparisons with those renderers count only
 * clear differences inside flat areas and tolerate about one percent of the picture.
 */
#include "imaging/qt/metafile_player.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <functional>
#include <memory>

#include "imaging/formats/metafile_graphic.h"
#include "imaging/qt/tests/metafile_builders.h"
#include "imaging/tests/bcm_test_util.h"
#include "testing/temp_dir.h"

// Fontconfig keeps its caches until the process ends (Qt never finalises
// it), which the leak checker of the sanitizer build would report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace imaging {
namespace {

using testing::EmfBuilder;
using testing::Rgb;
using testing::WmfBuilder;

// Fonts need an application object; another test file may have made it.
void EnsureApp() {
  // QApplication keeps references to argc and argv for as long as it lives, so they are static.
  // The object is never deleted and serves the later tests of the process.
  static int argc = 1;
  static char name[] = "imaging_qt_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Puts the application object and the player in place before loading, so a test needs no setup of
// its own. The picture is new on every call, and exceptions pass to the caller, which the damage
// test relies on.
std::unique_ptr<TMetaFileGraphic> Played(const std::vector<uint8_t>& bytes) {
  EnsureApp();
  InstallMetafilePlayer();
  auto picture = std::make_unique<TMetaFileGraphic>();
  base::TMemoryStream stream(bytes);
  picture->LoadFromStream(stream);
  return picture;
}

TEST(MetafilePlayer, OurEnhancedMetafilesPlayBackExactly) {
  for (TImageFormat format : {ifTrueColor, ifColor256, ifColor16, ifBlackWhite}) {
    TMetaFileGraphic picture;
    // At a width of 37 the bitmap rows need padding in all four formats: 111 bytes of true colour
    // become 112, and 37 bits of black and white become 8 bytes. A wrong stride would shear the
    // picture.
    testing::FillPattern(picture, 37, 21, format, 8);
    base::TMemoryStream stream;
    picture.SaveToStream(stream);
    const auto back = Played(stream.Bytes());
    EXPECT_EQ(testing::PictureToRgb(*back), testing::PictureToRgb(picture)) << int{format};
  }
}

// EMF records of the cases below.
enum : uint32_t {
  // The values are the record type numbers written in the first four bytes of a record.
  kPolygon16 = 86, kSetWindowExt = 9, kSetViewportExt = 11, kSetMapMode = 17, kSetBkMode = 18,
  kSaveDc = 33, kRestoreDc = 34, kSetWorldTransform = 35, kSelectObject = 37,
  kCreateBrush = 39, kDeleteObject = 40, kEllipse = 42, kRectangle = 43, kIntersectClip = 30,
  kBeginPath = 59, kEndPath = 60, kFillPath = 62, kBitBlt = 76, kPie = 47, kSetTextColor = 24,
  kExtTextOutW = 84, kStretchDibits = 81, kPolyline = 4, kCreatePen = 38,
};
// The high bit marks a stock object, which needs no create record and no slot in the handle table.
// The cast keeps the bit pattern, as Add takes signed parameters.
constexpr int32_t kNullPen = static_cast<int32_t>(0x80000008u);
constexpr int32_t kNullBrush = static_cast<int32_t>(0x80000005u);

// A 40 x 40 picture with a red brush at index 1 and a blue one at index 2, neither selected. The
// null pen is selected so that shapes have no outline and probes near an edge see only the fill.
// Cases that create objects start at index 3.
EmfBuilder Canvas() {
  EmfBuilder emf(40, 40);
  emf.Add(kCreateBrush, {1, 0, static_cast<int32_t>(Rgb(255, 0, 0)), 0});
  emf.Add(kCreateBrush, {2, 0, static_cast<int32_t>(Rgb(0, 0, 255)), 0});
  emf.Add(kSelectObject, {kNullPen});
  return emf;
}

// Gives the bits of a float as a record parameter, since Add takes integers: Float(2) is
// 0x40000000. Copying the bytes avoids reading a float through an integer pointer, which the
// language does not allow.
int32_t Float(float f) {
  int32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// The payload of a stretch-DIB record drawing a 2 x 2 true-colour bitmap
// (bottom row blue, green; top row red, white) into dest.
std::vector<uint8_t> StretchDibits2x2(int x, int y, int w, int h, uint32_t rop) {
  // The fixed fields take 72 bytes, the bitmap header 40 and the pixels 16. Indices into p leave
  // out the 8-byte type and size that Raw puts in front, so each is 8 less than the offset within
  // the record.
  std::vector<uint8_t> p(72 + 40 + 16, 0);
  const auto put = [&](size_t at, uint32_t v) { StoreLe32(&p[at], v); };
  put(16, static_cast<uint32_t>(x)), put(20, static_cast<uint32_t>(y));
  put(32, 2), put(36, 2);
  // Offset and size of the bitmap header, then of the pixels. The offsets count from the start of
  // the record: 80 is p[72] and 120 is p[112].
  put(40, 80), put(44, 40), put(48, 120), put(52, 16);
  put(60, rop), put(64, static_cast<uint32_t>(w)), put(68, static_cast<uint32_t>(h));
  // A positive height means that the rows are stored bottom up, so the first row below is the
  // lower one.
  put(72, 40), put(76, 2), put(80, 2);
  StoreLe16(&p[84], 1);
  StoreLe16(&p[86], 24);
  // Pixels are blue, green, red. A row of two takes 6 bytes and is padded to 8, hence the two
  // zeros after each pair.
  const uint8_t rows[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  std::copy(rows, rows + 16, p.begin() + 112);
  return p;
}

std::vector<uint8_t> TextRecord(int x, int y, const std::u16string& text) {
  // The string follows the 68 fixed bytes, which makes its offset within the record 76 with the
  // 8-byte record header. The count at 36 is in UTF-16 units, not bytes.
  std::vector<uint8_t> p(68 + 2 * text.size(), 0);
  const auto put = [&](size_t at, uint32_t v) { StoreLe32(&p[at], v); };
  put(16, 1);
  put(28, static_cast<uint32_t>(x)), put(32, static_cast<uint32_t>(y));
  put(36, static_cast<uint32_t>(text.size())), put(40, 76);
  for (size_t i = 0; i < text.size(); ++i) StoreLe16(&p[68 + 2 * i], text[i]);
  return p;
}

TEST(MetafilePlayer, RecordsDrawWhereTheirDeviceWould) {
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
  // The records are added to a fresh Canvas(), so they can count on brushes 1 and 2 and on the
  // missing outline. Each entry of expect is x, y and the colour wanted there.
  struct Case {
    const char* what;
    std::function<void(EmfBuilder&)> records;
    std::vector<std::tuple<int, int, QRgb>> expect;
  };
  const std::vector<Case> cases = {
      {"rectangle with a solid brush",
       [](EmfBuilder& e) { e.Add(kSelectObject, {1}).Add(kRectangle, {5, 5, 20, 20}); },
       {{10, 10, red}, {25, 25, white}, {3, 3, white}}},
      {"stock null brush leaves the inside",
       [](EmfBuilder& e) { e.Add(kSelectObject, {1}).Add(kSelectObject, {kNullBrush}).Add(kRectangle, {5, 5, 20, 20}); },
       {{10, 10, white}}},
      {"ellipse",
       [](EmfBuilder& e) { e.Add(kSelectObject, {2}).Add(kEllipse, {0, 0, 40, 40}); },
       {{20, 20, blue}, {1, 1, white}, {38, 38, white}}},
      {"16-bit polygon",
       [](EmfBuilder& e) {
         // After the four bounds and the count, each parameter packs one point with x in the low
         // half and y in the high half. The triangle (0,0), (40,0), (0,40) holds 5,5 but not
         // 35,35.
         e.Add(kSelectObject, {1}).Add(kPolygon16, {0, 0, 40, 40, 3, 0 | 0 << 16, 40 | 0 << 16, 0 | 40 << 16});
       },
       {{5, 5, red}, {35, 35, white}}},
      {"world transform scales",
       [](EmfBuilder& e) {
         // The transform is six floats, and a plain 0 has the same bits as 0.0f. Doubling moves
         // the edge from 10 to 20, between the probes at 18 and 22.
         e.Add(kSetWorldTransform, {Float(2), 0, 0, Float(2), 0, 0}).Add(kSelectObject, {1}).Add(kRectangle, {0, 0, 10, 10});
       },
       {{18, 18, red}, {22, 22, white}}},
      {"anisotropic mapping",
       [](EmfBuilder& e) {
         // Mode 8 is anisotropic, which lets the window and viewport extents set the scale: 40 /
         // 100 puts x = 50 at 20 and y = 100 at 40. The mode comes first because the extents have
         // no effect in the fixed mapping modes.
         e.Add(kSetMapMode, {8}).Add(kSetWindowExt, {100, 100}).Add(kSetViewportExt, {40, 40});
         e.Add(kSelectObject, {2}).Add(kRectangle, {0, 0, 50, 100});
       },
       {{18, 30, blue}, {22, 30, white}}},
      {"restore brings the saved brush back",
       [](EmfBuilder& e) {
         // -1 restores the most recent save. Without the restore, the rectangle would come out in
         // the blue of brush 2.
         e.Add(kSelectObject, {1}).Add(kSaveDc, {}).Add(kSelectObject, {2}).Add(kRestoreDc, {-1});
         e.Add(kRectangle, {0, 0, 40, 40});
       },
       {{20, 20, red}}},
      {"deleted objects are not selected",
       [](EmfBuilder& e) { e.Add(kSelectObject, {1}).Add(kDeleteObject, {2}).Add(kSelectObject, {2}).Add(kRectangle, {0, 0, 40, 40}); },
       {{20, 20, red}}},
      {"clip rectangle",
       [](EmfBuilder& e) { e.Add(kIntersectClip, {0, 0, 20, 40}).Add(kSelectObject, {1}).Add(kRectangle, {0, 0, 40, 40}); },
       {{10, 10, red}, {30, 10, white}}},
      {"filled path",
       [](EmfBuilder& e) {
         // Between begin and end the rectangle goes into the path instead of onto the picture; the
         // fill record then paints it with the selected brush. The parameters of the fill are only
         // its bounds.
         e.Add(kSelectObject, {2}).Add(kBeginPath, {}).Add(kRectangle, {10, 10, 30, 30}).Add(kEndPath, {});
         e.Add(kFillPath, {10, 10, 30, 30});
       },
       {{20, 20, blue}, {5, 5, white}}},
      {"pie",
       [](EmfBuilder& e) { e.Add(kSelectObject, {1}).Add(kPie, {0, 0, 40, 40, 40, 20, 20, 0}); },
       {{30, 10, red}, {10, 30, white}, {10, 10, white}}},
      {"pattern blit and blackness",
       [](EmfBuilder& e) {
         // Entries 4 to 7 are the destination x, y, width and height, and 8 is the raster
         // operation. The source fields stay zero, as neither operation needs a bitmap: the first
         // copies the brush, the second paints black.
         std::vector<int32_t> blt(23, 0);
         blt[4] = 0, blt[5] = 0, blt[6] = 20, blt[7] = 40, blt[8] = 0x00F00021;
         e.Add(kSelectObject, {2}).Add(kBitBlt, blt);
         // Width and height carry over from the first blit, so this one covers x 20 to 40 and
         // leaves the blue half alone.
         blt[4] = 20, blt[8] = 0x00000042;
         e.Add(kBitBlt, blt);
       },
       {{10, 10, blue}, {30, 10, qRgb(0, 0, 0)}}},
      {"stretched bitmap",
       [](EmfBuilder& e) { e.Raw(kStretchDibits, StretchDibits2x2(0, 0, 40, 40, 0x00CC0020)); },
       {{10, 10, red}, {30, 10, white}, {10, 30, blue}, {30, 30, qRgb(0, 255, 0)}}},
      {"source partly outside the bitmap",
       [](EmfBuilder& e) {
         // Four source pixels over 40 make each one 10 wide. The bitmap fills only the lower left
         // quarter of that source, so its top row lands at y 20 to 30 and its bottom row at 30 to
         // 40; the rest keeps the white background.
         std::vector<uint8_t> p = StretchDibits2x2(0, 0, 40, 40, 0x00CC0020);
         StoreLe32(&p[32], 4);  // a 4 x 4 source of a 2 x 2 bitmap, from its bottom row
         StoreLe32(&p[36], 4);
         e.Raw(kStretchDibits, p);
       },
       {{5, 25, red}, {5, 35, blue}, {15, 35, qRgb(0, 255, 0)}, {30, 10, white}, {10, 10, white}}},
      {"inverting bitmap",
       [](EmfBuilder& e) { e.Raw(kStretchDibits, StretchDibits2x2(0, 0, 40, 40, 0x00660046)); },
       {{10, 10, qRgb(0, 255, 255)}, {30, 10, qRgb(0, 0, 0)}}},
      {"cosmetic pen line",
       [](EmfBuilder& e) {
         // A pen of width 0 still draws a line one pixel wide, whatever the mapping. The
         // parameters are index, style, width as an x, y pair, and colour.
         e.Add(kCreatePen, {3, 0, 0, 0, static_cast<int32_t>(Rgb(255, 0, 0))}).Add(kSelectObject, {3});
         // This record has 32-bit coordinates, so each point takes two parameters: (0,20) to
         // (40,20).
         e.Add(kPolyline, {0, 0, 40, 40, 2, 0, 20, 40, 20});
       },
       {{10, 20, red}, {10, 10, white}}},
  };
  for (const Case& c : cases) {
    EmfBuilder emf = Canvas();
    c.records(emf);
    const auto played = Played(emf.Bytes());
    const TMetaFileGraphic& picture = *played;
    // Stops the test before any pixel of a wrongly sized picture is read.
    ASSERT_EQ(picture.Width(), 40) << c.what;
    for (const auto& [x, y, colour] : c.expect) {
      const TRGBQuad p = picture.Pixels(x, y);
      EXPECT_EQ(qRgb(p.rgbRed, p.rgbGreen, p.rgbBlue), colour) << c.what << " at " << x << "," << y;
    }
  }
}

TEST(MetafilePlayer, TextIsDrawnInTheTextColour) {
  EmfBuilder emf(60, 30);
  // Mode 1 is a transparent background, so only the glyphs themselves change pixels.
  emf.Add(kSetTextColor, {static_cast<int32_t>(Rgb(255, 0, 0))}).Add(kSetBkMode, {1});
  emf.Raw(kExtTextOutW, TextRecord(5, 5, u"HH"));
  const auto played = Played(emf.Bytes());
  const TMetaFileGraphic& picture = *played;
  int reddish = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const TRGBQuad p = picture.Pixels(x, y);
      // Glyph shapes depend on the installed font, so red pixels are counted instead of probed at
      // fixed points. The green limit keeps the white background out, and the red limit keeps out
      // black text.
      reddish += p.rgbRed > 200 && p.rgbGreen < 100;
    }
  EXPECT_GT(reddish, 10);
}

// Records whose counts, offsets and sizes lie: nothing is drawn outside the
// picture, nothing is read outside the file.
TEST(MetafilePlayer, HostileRecordsAreSkipped) {
  EmfBuilder emf = Canvas();
  // Claims 0x7FFFFFFF points but holds only one.
  emf.Add(kPolygon16, {0, 0, 40, 40, 0x7FFFFFFF, 0});
  // A count of -1 reads as 0xFFFFFFFF when taken as unsigned, and no point follows it.
  emf.Add(kPolyline, {0, 0, 0, 0, -1});
  std::vector<uint8_t> lying_dib = StretchDibits2x2(0, 0, 40, 40, 0x00CC0020);
  // A bitmap header offset close to 2^32: adding the header's 40 bytes in 32 bits wraps to 24,
  // which a careless range check would accept.
  StoreLe32(&lying_dib[40], 0xFFFFFFF0);
  emf.Raw(kStretchDibits, lying_dib);
  std::vector<uint8_t> huge_dib = StretchDibits2x2(0, 0, 40, 40, 0x00CC0020);
  // 30000 x 30000 pixels of 3 bytes are 2,700,000,000 bytes, more than a signed 32-bit size can
  // hold, while the record has 16.
  StoreLe32(&huge_dib[76], 30000);  // promises far more pixels than it holds
  StoreLe32(&huge_dib[80], 30000);
  emf.Raw(kStretchDibits, huge_dib);
  std::vector<uint8_t> lying_text = TextRecord(0, 0, u"A");
  // The count of 0x40000000 characters makes 0x80000000 bytes, which is negative as a signed
  // 32-bit number.
  StoreLe32(&lying_text[36], 0x40000000);
  emf.Raw(kExtTextOutW, lying_text);
  emf.Add(kSelectObject, {1}).Add(kRectangle, {0, 0, 10, 10});
  const auto picture = Played(emf.Bytes());
  EXPECT_EQ(picture->Pixels(5, 5), MakeRgbQuad(255, 0, 0));  // playback went on
  EXPECT_EQ(picture->Pixels(30, 30), MakeRgbQuad(255, 255, 255));
  // A record size past the end stops the playback.
  std::vector<uint8_t> cut = emf.Bytes();
  // The header takes 88 bytes, so 92 is the size field of the first record after it.
  StoreLe32(&cut[92], 0x7FFFFFF0);
  EXPECT_NO_THROW(Played(cut));
}

// Records damaged behind a sound header: the picture keeps the size the
// header gives, or the player raises a clear exception, and the same bytes
// play into the same pixels every time (nothing from outside the file, no
// state of an earlier playback, reaches the picture).
TEST(MetafilePlayer, DamagedRecordsKeepTheHeadersSizeAndPlayTheSameEachTime) {
  EmfBuilder emf = Canvas();
  emf.Add(kSelectObject, {1}).Add(kRectangle, {5, 5, 20, 20}).Add(kEllipse, {0, 0, 40, 40});
  emf.Raw(kStretchDibits, StretchDibits2x2(0, 0, 40, 40, 0x00CC0020));
  emf.Raw(kExtTextOutW, TextRecord(1, 1, u"Ab"));
  WmfBuilder wmf(40, 40, 96, 4);
  // The brush is style, colour as two words, and hatch. WMF objects get the first free slot, so
  // this brush is selected as 0.
  wmf.Add(0x02FC, {0, static_cast<int16_t>(0x00FF), 0, 0}).Add(0x012D, {0});
  // The rectangle is bottom, right, top, left; the polygon is a count and x, y pairs. The text is
  // a length, its characters, y and x: 0x4241 is stored low byte first and reads "AB".
  wmf.Add(0x041B, {30, 30, 5, 5}).Add(0x0324, {3, 0, 0, 40, 0, 0, 40}).Add(0x0521, {2, 0x4241, 5, 5});
  struct Source {
    std::vector<uint8_t> bytes;
    size_t header_size;  // the EMF header record; the placeable and standard WMF headers
  };
  int played = 0;
  for (const Source& source : {Source{emf.Bytes(), 88}, Source{wmf.Bytes(), 40}}) {
    const auto sound = Played(source.bytes);
    // A fixed seed gives the same damage on every run, so a failing round can be repeated. The
    // unsigned arithmetic wraps by definition.
    uint32_t state = 7;
    for (int round = 0; round < 150; ++round) {
      std::vector<uint8_t> bytes = source.bytes;
      for (int k = 0; k < 4; ++k) {
        state = state * 1103515245u + 12345u;
        // Starting at header_size keeps the header whole, which the size checks below depend on.
        // The low bits of this generator repeat quickly, so the position and the new value come
        // from higher ones.
        const size_t at = source.header_size + (state >> 8) % (bytes.size() - source.header_size);
        bytes[at] = static_cast<uint8_t>(state >> 24);
      }
      std::vector<testing::RgbImage> pixels;
      for (int time = 0; time < 2; ++time) {
        // Pixels are stored only when playback and conversion both succeed, so the vector ends
        // with 0, 1 or 2 entries, and 1 means the two runs disagreed. Only base::Exception counts
        // as a refusal; another type would fail the test.
        try {
          const auto picture = Played(bytes);
          EXPECT_EQ(picture->Width(), sound->Width()) << round;
          EXPECT_EQ(picture->Height(), sound->Height()) << round;
          pixels.push_back(testing::PictureToRgb(*picture));
        } catch (const base::Exception&) {
        }
      }
      if (pixels.size() == 2) {
        ++played;
        EXPECT_EQ(pixels[0], pixels[1]) << round;
      } else {
        EXPECT_TRUE(pixels.empty()) << round;  // raised both times or neither
      }
    }
  }
  // There are 300 rounds, 150 for each format, so more than two thirds have to play. Otherwise a
  // player that refused everything would pass.
  EXPECT_GT(played, 200);  // most damage is played past, not refused
}

// Pixels inside flat areas of our rendering (two pixels from any edge) that
// clearly differ in the reference: edges are left out, since the references
// anti-alias them and draw outlines a little wider.
int DifferingInteriorPixels(const testing::RgbImage& mine, const testing::RgbImage& theirs) {
  // Returns int so that the difference of two channels can be negative. The coordinates of the
  // first image index the second too, so callers have to check that the sizes match.
  const auto at = [&](const testing::RgbImage& image, int x, int y, int c) {
    return int{image.rgb[static_cast<size_t>(3 * (y * image.width + x) + c)]};
  };
  int differing = 0;
  // Keeping two pixels from the border holds the 5 x 5 window inside the image. An image narrower
  // or lower than 5 gives 0.
  for (int y = 2; y + 2 < mine.height; ++y)
    for (int x = 2; x + 2 < mine.width; ++x) {
      bool flat = true;
      for (int dy = -2; dy <= 2 && flat; ++dy)
        for (int dx = -2; dx <= 2 && flat; ++dx)
          for (int c = 0; c < 3; ++c) flat = flat && at(mine, x + dx, y + dy, c) == at(mine, x, y, c);
      int most = 0;
      // The largest difference of a single channel decides, so red against black counts as much as
      // white against black.
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(at(mine, x, y, c) - at(theirs, x, y, c)));
      differing += flat && most > 96;
    }
  return differing;
}

TEST(MetafilePlayer, EnhancedMetafilesRenderLikeEmf2svg) {
  if (!testing::ToolExists("/usr/bin/emf2svg-conv")) GTEST_SKIP() << "emf2svg is not installed";
  const int size = 80;
  // The pen is created even when it stays unselected, so the object indices are the same in both
  // fixtures.
  const auto shapes = [](EmfBuilder& e, bool outlined) {
    e.Add(kCreateBrush, {1, 0, static_cast<int32_t>(Rgb(200, 0, 0)), 0});
    e.Add(kCreatePen, {2, 0, 1, 0, static_cast<int32_t>(Rgb(0, 0, 128))});
    e.Add(kSelectObject, {1}).Add(kSelectObject, {outlined ? 2 : kNullPen}).Add(kRectangle, {5, 5, 40, 40});
    e.Add(kCreateBrush, {3, 0, static_cast<int32_t>(Rgb(0, 160, 0)), 0}).Add(kSelectObject, {3});
    e.Add(kEllipse, {40, 30, 78, 78});
    e.Add(kPolygon16, {0, 0, 0, 0, 3, 5 | 75 << 16, 35 | 75 << 16, 20 | 50 << 16});
  };
  const std::vector<std::function<void(EmfBuilder&)>> fixtures = {
      [&](EmfBuilder& e) { shapes(e, true); },
      // The same drawing through a mapping and a world transform; without
      // outlines, since emf2svg does not scale pen widths by the mapping.
      [&](EmfBuilder& e) {
        // The mapping halves (80 / 160) and the transform doubles, so the shapes land where the
        // first fixture puts them. A player that ignored one of the two would draw them at the
        // wrong size.
        e.Add(kSetMapMode, {8}).Add(kSetWindowExt, {160, 160}).Add(kSetViewportExt, {80, 80});
        e.Add(kSetWorldTransform, {Float(2), 0, 0, Float(2), 0, 0});
        shapes(e, false);
      },
  };
  test_support::TempDir dir;
  int n = 0;
  for (const auto& records : fixtures) {
    EmfBuilder emf(size, size);
    records(emf);
    std::vector<uint8_t> bytes = emf.Bytes();
    StoreLe32(&bytes[16], size);  // emf2svg sizes its canvas by the bounds' extent
    StoreLe32(&bytes[20], size);
    // The slash binds before the plus, so the number is appended to the full path: fixture0,
    // fixture1.
    const std::string path = dir / "fixture" + std::to_string(n++);
    testing::WriteFileBytes(path + ".emf", bytes);
    ASSERT_EQ(testing::RunTool({"/usr/bin/emf2svg-conv", "-i", path + ".emf", "-o", path + ".svg"}), 0);
    // SVG may leave the background transparent and PPM has no alpha, so the drawing is first
    // flattened onto white.
    ASSERT_EQ(testing::RunTool({testing::kConvert, path + ".svg", "-background", "white", "-flatten",
                                "-depth", "8", "ppm:" + path + ".ppm"}),
              0);
    testing::RgbImage theirs;
    ASSERT_TRUE(testing::ParsePnm(testing::ReadFileBytes(path + ".ppm"), theirs));
    const testing::RgbImage mine = testing::PictureToRgb(*Played(bytes));
    // These checks have to come before the comparison, which reads both images with the same
    // coordinates.
    ASSERT_EQ(mine.width, theirs.width);
    ASSERT_EQ(mine.height, theirs.height);
    // 80 * 80 / 100 allows fewer than 64 differing pixels.
    EXPECT_LT(DifferingInteriorPixels(mine, theirs), size * size / 100) << path;
  }
}

// WMF records, for the comparison with ImageMagick's renderer (libwmf).
enum : uint16_t {
  kWmfCreateBrush = 0x02FC, kWmfCreatePen = 0x02FA, kWmfSelect = 0x012D, kWmfRectangle = 0x041B,
  kWmfEllipse = 0x0418, kWmfPolygon = 0x0324, kWmfRoundRect = 0x061C, kWmfPolyline = 0x0325, kWmfSetWindowOrg = 0x020B, kWmfSetWindowExt = 0x020C, kWmfDelete = 0x01F0,
};

// Joins parts of a parameter list so that Color's two words can sit in the middle of a record:
// Join({5, 0, 0}, Color(0)) is style 5, width 0, 0 and colour 0, 0.
std::vector<int16_t> Join(std::vector<int16_t> a, const std::vector<int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MetafilePlayer, WindowsMetafilesRenderLikeImageMagick) {
  EnsureApp();
  const int16_t w = 120, h = 80;
  std::vector<WmfBuilder> fixtures;
  // Each fixture first covers its box in white: ImageMagick sizes the
  // picture by what is drawn.
  const auto cover = [](WmfBuilder& f, int16_t right, int16_t bottom) {
    f.Add(kWmfCreateBrush, Join({0}, Join(WmfBuilder::Color(Rgb(255, 255, 255)), {0}))).Add(kWmfSelect, {0});
    // Style 5 is the null pen, so the cover has no outline.
    f.Add(kWmfCreatePen, Join({5, 0, 0}, WmfBuilder::Color(0))).Add(kWmfSelect, {1});
    f.Add(kWmfRectangle, {bottom, right, 0, 0});
    // Deleting both frees slots 0 and 1. New objects take the lowest free slot, so the fixture's
    // own brush and pen are again 0 and 1.
    f.Add(kWmfDelete, {0}).Add(kWmfDelete, {1});
  };
  {  // filled shapes with a wide pen
    WmfBuilder f(w, h, 96, 8);
    cover(f, w, h);
    f.Add(kWmfCreateBrush, Join({0}, Join(WmfBuilder::Color(Rgb(200, 30, 30)), {0}))).Add(kWmfSelect, {0});
    f.Add(kWmfCreatePen, Join({0, 3, 0}, WmfBuilder::Color(Rgb(0, 0, 128)))).Add(kWmfSelect, {1});
    f.Add(kWmfRectangle, {60, 50, 10, 10});
    // Slots 0 and 1 are in use, so this brush becomes 2; the create record itself carries no
    // index.
    f.Add(kWmfCreateBrush, Join({0}, Join(WmfBuilder::Color(Rgb(30, 160, 30)), {0}))).Add(kWmfSelect, {2});
    f.Add(kWmfEllipse, {75, 115, 20, 60});
    f.Add(kWmfPolygon, {3, 5, 75, 50, 75, 28, 55});
    fixtures.push_back(f);
  }
  {  // a window of its own, round rectangle, ellipse and polyline
    WmfBuilder f(w, h, 96, 8);
    // Both records store y before x, so the window is 600 wide and 400 high. Over a 120 x 80 box
    // that is 5 units per pixel at 96 dpi.
    f.Add(kWmfSetWindowOrg, {0, 0}).Add(kWmfSetWindowExt, {400, 600});
    cover(f, 600, 400);
    f.Add(kWmfCreateBrush, Join({0}, Join(WmfBuilder::Color(Rgb(40, 40, 200)), {0}))).Add(kWmfSelect, {0});
    // Corner height and width come first, then bottom, right, top and left.
    f.Add(kWmfRoundRect, {60, 60, 180, 280, 20, 20});
    f.Add(kWmfEllipse, {380, 580, 200, 320});
    // Width 10 in this window is 2 pixels at 96 dpi, so the pen has to follow the mapping.
    f.Add(kWmfCreatePen, Join({0, 10, 0}, WmfBuilder::Color(Rgb(0, 0, 0)))).Add(kWmfSelect, {1});
    f.Add(kWmfPolyline, {4, 20, 380, 200, 300, 400, 380, 580, 300});
    fixtures.push_back(f);
  }
  test_support::TempDir dir;
  int n = 0;
  for (const WmfBuilder& f : fixtures) {
    const std::vector<uint8_t> bytes = f.Bytes();
    const std::string path = dir / "fixture" + std::to_string(n++) + ".wmf";
    testing::WriteFileBytes(path, bytes);
    const auto ours = Played(bytes);
    const std::string out = path + ".ppm";
    // The box has a physical size: 120 units at 96 per inch are 1.25 inches. ImageMagick is given
    // the screen's resolution so that both pictures have the same number of pixels.
    ASSERT_EQ(testing::RunTool({testing::kConvert, "-density", std::to_string(ScreenXDpi()), "WMF:" + path,
                                "-background", "white", "-flatten", "-depth", "8", "ppm:" + out}),
              0);
    testing::RgbImage theirs;
    ASSERT_TRUE(testing::ParsePnm(testing::ReadFileBytes(out), theirs));
    const testing::RgbImage mine = testing::PictureToRgb(*ours);
    ASSERT_EQ(mine.width, theirs.width);
    ASSERT_EQ(mine.height, theirs.height);
    EXPECT_LT(DifferingInteriorPixels(mine, theirs), mine.width * mine.height / 100) << path;
  }
}

}  // namespace
}  // namespace imaging
