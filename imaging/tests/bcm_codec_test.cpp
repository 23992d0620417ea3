/*
 * Checks the parts of the bitmap codec module that do not depend on one format: type guessing from
 * file names, option word search, error texts, the type table, argument checks, progress reporting
 * and buffered reading. These run on literal arguments or small memory streams. The last test
 * drives bcm_write for three codecs into ShortStream, an output that stops accepting bytes at a
 * set length, and expects a failure code whichever write is the one cut off.
 */
#include "imaging/formats/bcm_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/tests/bcm_test_util.h"
#include "platform/base/stream.h"

namespace imaging {
namespace {

// The extension counts only as a whole word after the last dot of the last path component, in any
// letter case. "File.bm" is therefore no bitmap, and the dot in "dir.pcx/File" belongs to the
// directory, with either slash.
TEST(BcmCodec, GuessFileTypeByWholeExtensionWord) {
  const struct {
    const char* name;
    int rc;
    int type;
  } cases[] = {
      {"File.PCX", kBcmOk, kBcmTypePcx},     {"x.pcc", kBcmOk, kBcmTypePcx},
      {"a.b.Pcx", kBcmOk, kBcmTypePcx},      {"File.tga", kBcmOk, kBcmTypeTarga},
      {"File.vst", kBcmOk, kBcmTypeTarga},   {"File.afi", kBcmOk, kBcmTypeTarga},
      {"File.bmp", kBcmOk, kBcmTypeBitmap},  {"File.dib", kBcmOk, kBcmTypeBitmap},
      {"File.rle", kBcmOk, kBcmTypeBitmap},  {"File.rl4", kBcmOk, kBcmTypeBitmap},
      {"File", kBcmNotFound, -1},            {"File.tif", kBcmNotFound, -1},
      {"File.", kBcmNotFound, -1},           {"File.bm", kBcmNotFound, -1},
      {"dir.pcx/File", kBcmNotFound, -1},    {"dir.pcx\\File", kBcmNotFound, -1},
  };
  for (const auto& c : cases) {
    // Reset for each row, so a type left from the previous name cannot satisfy a row that expects
    // -1.
    int type = -1;
    EXPECT_EQ(bcm_guess_filetype(c.name, &type), c.rc) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  EXPECT_EQ(bcm_guess_filetype("File.pcx", nullptr), kBcmBadArgument);
  EXPECT_EQ(bcm_guess_filetype(nullptr, nullptr), kBcmBadArgument);
}

// Results are offsets into the option text, not word numbers. In "inv, invb" the second word
// starts at 5, after three letters, a comma and a space. Comma, space and tab separate words and
// letter case is ignored. A null text holds no words and is not an error, unlike the null options
// that bcm_read_header refuses.
TEST(BcmCodec, OptionWordsMatchWholeWordsOrPrefixes) {
  EXPECT_EQ(bcm_find_word("inv, invb", "invb"), std::optional<std::size_t>(5));
  EXPECT_EQ(bcm_find_word("inv, invb", "inv"), std::optional<std::size_t>(0));
  EXPECT_EQ(bcm_find_word("invb", "inv"), std::nullopt);
  EXPECT_EQ(bcm_find_word_prefix("invb", "inv"), std::optional<std::size_t>(0));
  EXPECT_EQ(bcm_find_word("\tYDOWN,16", "ydown"), std::optional<std::size_t>(1));
  EXPECT_EQ(bcm_find_word("a,b\t32", "32"), std::optional<std::size_t>(4));
  EXPECT_EQ(bcm_find_word("", "inv"), std::nullopt);
  EXPECT_EQ(bcm_find_word(nullptr, "inv"), std::nullopt);
}

TEST(BcmCodec, ErrorTextsOfGeneralAndCodecCodes) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "ok"},
      {1, "out of memory"},
      {2, "not supported"},
      {3, "bad option(s)"},
      {4, "not found"},
      {5, "bad magic number / signiture block"},
      {6, "bad bitmap size"},
      {7, "can't read file"},
      {8, "can't write file"},
      {9, "bad argument to bcm function"},
      {10, "general error"},
      {-1, "general error"},
      {300, "number of bitmap planes is not 1"},
      {301, "bit count not 1, 4, 8 or 24"},
      {302, "cbFix bad"},
      {303, "compression type not uncompressed, RLE4 or RLE8"},
      {304, "less bitmaps in file than index requested"},
      {305, "general error"},
      {400, "bits per pixel not 8, 16, 24 or 32"},
      {401, "unsupported compression type for bits per pixel"},
      {402, "color map entry size not 24 bits per pixel"},
      {700, "version number not 4 or 5"},
      {701, "encoding mode not 1"},
      {702, "unsupported bpp/plane / plane combination"},
      {703, "corrupt file trailer"},
  };
  // Codes outside the table share the fallback text: 10 and -1 get it, and so does 305, one past
  // the last 30x code listed.
  for (const auto& c : cases) EXPECT_STREQ(bcm_error_text(c.code), c.text) << c.code;
}

TEST(BcmCodec, FileTypeTableAndVersion) {
  int count = 0;
  EXPECT_EQ(bcm_query_filetype_count(&count), kBcmOk);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(bcm_version(), 110);
  BcmFileType row{};
  ASSERT_EQ(bcm_query_filetype(kBcmTypeTarga, &row), kBcmOk);
  EXPECT_STREQ(row.short_name, "Targa");
  EXPECT_STREQ(row.long_name, "Truevision Targa/Vista bitmap");
  EXPECT_STREQ(row.extensions, "TGA VST AFI");
  EXPECT_EQ(row.flags, 0xCC);
  // Types are indices from 0 to count - 1, so with three rows 3 is the first invalid one.
  EXPECT_EQ(bcm_query_filetype(3, &row), kBcmBadArgument);
  EXPECT_EQ(bcm_query_filetype(-1, &row), kBcmBadArgument);
}

// The stream is empty, so a call that went on to read before checking its arguments would meet the
// end of the data. Expecting kBcmBadArgument pins the checks ahead of the input.
TEST(BcmCodec, MissingArgumentsAndBadTypesGive9) {
  base::TMemoryStream stream;
  BcmHeader header;
  BcmRgb palette[256];
  uint8_t data[4];
  EXPECT_EQ(bcm_read_header(nullptr, &stream, 0, &header, ""), kBcmBadArgument);
  EXPECT_EQ(bcm_read_header("File.bmp", &stream, 0, nullptr, ""), kBcmBadArgument);
  EXPECT_EQ(bcm_read_header("File.bmp", &stream, 0, &header, nullptr), kBcmBadArgument);
  EXPECT_EQ(bcm_read_header("File.bmp", &stream, 5, &header, ""), kBcmBadArgument);
  EXPECT_EQ(bcm_read_palette(&stream, 0, &header, nullptr), kBcmBadArgument);
  // Type 3 equals the number of types, just past the valid range.
  EXPECT_EQ(bcm_read_data(&stream, 3, &header, data, nullptr, nullptr), kBcmBadArgument);
  EXPECT_EQ(bcm_write("File", &stream, 0, &header, palette, data, nullptr, nullptr, nullptr),
            kBcmBadArgument);
  EXPECT_EQ(bcm_write("File", &stream, 0, &header, palette, nullptr, "", nullptr, nullptr),
            kBcmBadArgument);
}

// The last argument is the percentage reported before. The callback runs only when the new value
// differs from it, while the return value is the new percentage either way, for the caller to pass
// in next time.
TEST(BcmCodec, FireBcmProgressReportsOnlyChanges) {
  std::vector<int> heard;
  const auto fire = [&](int64_t pos, int64_t min, int64_t max, int last) {
    return FireBcmProgress(testing::RecordProgress, &heard, pos, min, max, last);
  };
  // An empty range gives 0 instead of dividing by zero. 255 lies outside 0 to 100, so as a
  // starting value it lets the first report through.
  EXPECT_EQ(fire(5, 0, 0, 255), 0);
  // 50 of 200 is 25, equal to the last value, so nothing is added to the heard list. The next two
  // positions lie outside the range and are clamped to 100 and 0.
  EXPECT_EQ(fire(50, 0, 200, 25), 25);
  EXPECT_EQ(fire(300, 0, 200, 25), 100);
  EXPECT_EQ(fire(-5, 0, 200, 100), 0);
  EXPECT_EQ(heard, (std::vector<int>{0, 100, 0}));
  EXPECT_EQ(FireBcmProgress(nullptr, nullptr, 1, 0, 2, 255), 50);
}

TEST(BcmCodec, ReadBufferCrossesRefillsAndEndsForGood) {
  // Ten bytes more than one buffer force a second, partly filled refill.
  std::vector<uint8_t> bytes(BcmReadBuffer::kSize + 10);
  // Steps of 31 modulo 256 pass through all byte values, so 0xFF occurs in the data and must come
  // back as 255, distinct from the -1 that marks the end.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  base::TMemoryStream stream(bytes);
  BcmReadBuffer in(&stream);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(in.Next(), bytes[i]) << i;
  EXPECT_EQ(in.Next(), -1);
  stream.SetPosition(0);  // data behind the end no longer counts
  EXPECT_EQ(in.Next(), -1);
  EXPECT_TRUE(in.Ended());
}

// A stream that takes only the first `room` bytes written to it.
class ShortStream : public base::TMemoryStream {
 public:
  explicit ShortStream(int64_t room) : room_(room) {}
  // Stores what still fits and returns that count, as a full disk would. Room is measured against
  // the stream's size: with a room of 10 and 8 bytes stored, a write of 4 stores 2 and returns 2,
  // and later ones return 0.
  int64_t Write(const void* buffer, int64_t count) override {
    const int64_t n = std::min(count, std::max<int64_t>(0, room_ - Size()));
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

 private:
  // Total capacity in bytes, not the remainder; it does not change as data is written.
  int64_t room_;
};

TEST(BcmCodec, EveryShortWriteOfEveryCodecGives8) {
  for (int type : {kBcmTypeBitmap, kBcmTypePcx, kBcmTypeTarga}) {
    for (int bpp : {8, 24}) {
      const testing::BcmImage image = testing::PatternImage(7, 5, bpp, 3);
      const int64_t full = static_cast<int64_t>(testing::EncodeBcm(image, type).size());
      // The rooms start at 0 and stay below the full length, so at least one byte is always
      // refused. The step limits the work to at most 40 rooms per case: a file of 1000 bytes is
      // tried every 26 bytes.
      for (int64_t room = 0; room < full; room += 1 + full / 40) {
        ShortStream stream(room);
        BcmHeader header;
        header.width = image.width;
        header.height = image.height;
        header.bpp = bpp;
        EXPECT_EQ(bcm_write("File", &stream, type, &header, image.palette.data(),
                            image.pixels.data(), "", nullptr, nullptr),
                  kBcmWriteFailed)
            << "type " << type << " bpp " << bpp << " room " << room;
      }
    }
  }
}

}  // namespace
}  // namespace imaging
