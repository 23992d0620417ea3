/*
 * Exercises the PPMd coder at two depths: whole buffers, cut into records, and the single streams
 * inside them. Data from seeded generators goes through Compress and Decompress, which also check
 * how the output buffer is sized and trimmed. A record is a little-endian 32-bit length followed
 * by a stream that opens with a 4-byte head, and the tests that patch or slice buffers by offset
 * count on that layout. Fixed sizes and checksums hold the stored format still.
 */
#include "storage/ppmd/ppmd.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/le_bytes.h"
#include "storage/compression.h"
#include "storage/ppmd/ppmd_stream.h"
#include "testing/processes.h"
#include "testing/temp_dir.h"

namespace storage {
namespace {

using TBytes = std::vector<uint8_t>;

// Most input bytes that one record covers at each level, 800 and 1600 KiB; one byte more starts
// another record.
constexpr uint32_t kLevel2Piece = 819200;
constexpr uint32_t kLevel3Piece = 1638400;

// Strings random words together and cuts the result to exactly `size` bytes, often in the middle
// of a word. The C++ standard fixes the output of mt19937, and plain remainders are used instead
// of library distributions, so a seed gives the same text on each platform. The fixed checksums
// below depend on the word list, its order and the two draws per word.
TBytes TextLike(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"album", "picture",  "the",  "of",     "caption", "holiday", "and",
                                       "beach", "mountain", "a",    "summer", "family",  "notes",   "in",
                                       "date",  "category", "with", "sunset", "friends", "city"};
  std::mt19937 rng(seed);
  std::string text;
  while (text.size() < size) {
    text += kWords[rng() % 20];
    text += (rng() % 9 == 0) ? ".\n" : " ";
  }
  return TBytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

TBytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  TBytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Texture whose patches come back again and again with a little noise, as in
// a photograph of foliage or gravel: the deep contexts keep growing until the
// level-3 heap runs out.
TBytes RepeatingTexture(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  TBytes out(size);
  size_t i = 0;
  // The first 4096 bytes are plain noise, so that the copying below has something to draw on.
  for (; i < std::min<size_t>(size, 4096); ++i) out[i] = static_cast<uint8_t>(rng());
  while (i < size) {
    const size_t run = 8 + rng() % 40;
    // Copies 8 to 47 bytes from at most 200000 back. With i = 4096 the offset is 0 to 4094, so
    // `from` lies between 1 and 4095. It is below i and both advance together, so the copy reads
    // bytes already written, even where the run overlaps its own source.
    const size_t from = i - 1 - rng() % std::min<size_t>(i - 1, 200000);
    for (size_t k = 0; k < run && i < size; ++k, ++i)
      out[i] = rng() % 24 == 0 ? static_cast<uint8_t>(rng()) : out[from + k];
  }
  return out;
}

// A JPEG photograph made by Pillow, or empty when Python or Pillow is absent.
TBytes JpegFile() {
  test_support::TempDir dir;
  const std::string path = dir / "photo.jpg";
  // Two smooth colour ramps plus a noisy blue channel. The encoded bytes may differ between Pillow
  // versions, so this fixture suits round trips but not fixed checksums.
  const std::string script =
      "import sys, random\n"
      "from PIL import Image\n"
      "random.seed(7)\n"
      "w, h = 320, 240\n"
      "img = Image.new('RGB', (w, h))\n"
      "img.putdata([((x * 255) // w, (y * 255) // h, random.randrange(256)) for y in range(h) for x in range(w)])\n"
      "img.save(sys.argv[1], quality=92)\n";
  if (test_support::RunProgram({"/usr/bin/python3", "-c", script, path}).exit_code != 0) return {};
  std::ifstream file(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TBytes Compress(const TBytes& in, int level) {
  TBytes out;
  int32_t size = 0;
  EXPECT_TRUE(PpmdCompressBuffer(in.data(), static_cast<int32_t>(in.size()), level, out, size));
  // The encoder leaves `out` at its worst-case size and reports the used part in `size`. For 1000
  // input bytes the buffer has 1000 + 50 + 50 = 1100; the unused tail is cut off next, so that
  // callers see just the records.
  EXPECT_EQ(out.size(), in.size() + in.size() / 20 + 50);
  out.resize(static_cast<size_t>(size));
  return out;
}

// Decodes into a buffer of exactly `expected` bytes, as the callers size it.
bool Decompress(const TBytes& in, size_t expected, TBytes& out) {
  out.assign(expected, 0);
  int32_t size = 0;
  const bool ok = PpmdDecompressBuffer(in.data(), static_cast<int32_t>(in.size()), out, size);
  // Trimmed after a failure too, so `out` then holds whatever was produced before the decoder gave
  // up.
  out.resize(static_cast<size_t>(size));
  return ok;
}

uint32_t Le32(const TBytes& b, size_t at) { return base::le::U32(b.data() + at); }

void PutLe32(TBytes& b, size_t at, uint32_t v) { base::le::PutU32(b.data() + at, v); }

uint32_t Crc32(const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size)));
}

// Lengths of the piece records, walking them as a decoder does.
std::vector<uint32_t> RecordLengths(const TBytes& packed) {
  std::vector<uint32_t> lengths;
  // The step reads lengths.back() after the body has pushed the current length, so it is never
  // taken from an empty vector. Fewer than 4 bytes left over end the walk without an entry, which
  // is why the piece test also compares the total.
  for (size_t pos = 0; pos + 4 <= packed.size(); pos += 4 + lengths.back()) lengths.push_back(Le32(packed, pos));
  return lengths;
}

struct TCorpusCase {
  const char* name;
  TBytes data;
};

TEST(PpmdCompressBuffer, RoundTripsEveryKindOfData) {
  const TBytes jpeg = JpegFile();
  // JpegFile answers an empty vector on failure, which would otherwise go on as an empty input
  // that the encoder refuses.
  ASSERT_GT(jpeg.size(), 10000u) << "Pillow could not make the JPEG fixture";
  const std::vector<TCorpusCase> corpus = {
      {"text", TextLike(150000, 1)}, {"jpeg", jpeg},      {"random", RandomBytes(100000, 2)},
      {"zeros", TBytes(200000, 0)},  {"one byte", {0xA7}}, {"texture", RepeatingTexture(100000, 3)},
  };
  for (int level : {2, 3}) {
    for (const auto& c : corpus) {
      SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
      const TBytes packed = Compress(c.data, level);
      TBytes back;
      ASSERT_TRUE(Decompress(packed, c.data.size(), back));
      EXPECT_EQ(back, c.data);
    }
  }
}

TEST(PpmdCompressBuffer, CompressesTextWellAndBarelyExpandsNoise) {
  const TBytes text = TextLike(150000, 4);
  const TBytes noise = RandomBytes(100000, 5);
  for (int level : {2, 3}) {
    EXPECT_LT(Compress(text, level).size(), text.size() / 5) << level;
    // For 100000 bytes of noise the limit is 104000, tighter than the 105050 bytes the output
    // buffer offers.
    EXPECT_LT(Compress(noise, level).size(), noise.size() + noise.size() / 25) << level;
  }
}

TEST(PpmdCompressBuffer, CutsTheInputIntoPiecesOfTheLevel) {
  struct TCase {
    int level;
    uint32_t size;
    size_t records;
  };
  // Sizes sit on a piece boundary and one byte past it. The last case has three full pieces and a
  // fourth of 5000 bytes.
  const TCase cases[] = {{2, kLevel2Piece, 1}, {2, kLevel2Piece + 1, 2}, {3, kLevel3Piece, 1},
                         {3, kLevel3Piece + 1, 2}, {2, 3 * kLevel2Piece + 5000, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.size));
    const TBytes data = c.level == 2 ? TextLike(c.size, c.size) : TBytes(c.size, 0x55);
    const TBytes packed = Compress(data, c.level);
    const std::vector<uint32_t> lengths = RecordLengths(packed);
    ASSERT_EQ(lengths.size(), c.records);
    // The records must fill the buffer without gaps or leftovers, each counting 4 bytes more than
    // its length.
    size_t total = 0;
    for (uint32_t l : lengths) total += 4 + l;
    EXPECT_EQ(total, packed.size());
    TBytes back;
    ASSERT_TRUE(Decompress(packed, data.size(), back));
    EXPECT_EQ(back, data);
  }
  // The second record of 819,201 bytes codes the last byte alone.
  const TBytes data = TextLike(kLevel2Piece + 1, 9);
  const TBytes packed = Compress(data, 2);
  const uint32_t first = Le32(packed, 0);
  // Skips the first record with its length field. What remains decodes by itself, so a piece needs
  // nothing from the model of the piece before it.
  const TBytes second(packed.begin() + 4 + first, packed.end());
  TBytes back;
  ASSERT_TRUE(Decompress(second, 1, back));
  EXPECT_EQ(back, TBytes{data.back()});
}

TEST(PpmdCompressBuffer, WritesTheStreamHeadOfItsLevel) {
  const TBytes data = TextLike(1000, 6);
  const TBytes level2 = Compress(data, 2);
  const TBytes level3 = Compress(data, 3);
  // Read as little-endian numbers the heads are 0x6134 and 0x631F. The low four bits hold the
  // order less one (4 for 5, 15 for 16), the next eight the memory less one (0x13 for 20, 0x31 for
  // 50), and the top four the variant code, 6.
  EXPECT_EQ(TBytes(level2.begin() + 4, level2.begin() + 8), (TBytes{0x34, 0x61, 0x00, 0x00}));
  EXPECT_EQ(TBytes(level3.begin() + 4, level3.begin() + 8), (TBytes{0x1F, 0x63, 0x00, 0x00}));
}

// Stored BLOBs must stay readable: any change to the model, the coder or the
// heap's layout changes these bytes.
TEST(PpmdCompressBuffer, KeepsTheStoredBytesOfBothLevels) {
  const TBytes data = TextLike(30000, 21);
  const TBytes level2 = Compress(data, 2);
  const TBytes level3 = Compress(data, 3);
  // Level 3 comes out larger than level 2 for this text, so a higher level is no promise of a
  // smaller result.
  EXPECT_EQ(level2.size(), 3411u);
  EXPECT_EQ(Crc32(level2.data(), level2.size()), 0xcb0d0897u);
  EXPECT_EQ(level3.size(), 3683u);
  EXPECT_EQ(Crc32(level3.data(), level3.size()), 0x15bed6c6u);
}

TEST(PpmdCompressBuffer, RefusesOtherLevelsAndEmptyInput) {
  const TBytes data = TextLike(100, 7);
  for (int level : {0, 1, 4, -1}) {
    // Starts with leftover content and a size of 99, so that a refusal which forgets to reset the
    // size is noticed.
    TBytes out(3, 1);
    int32_t size = 99;
    EXPECT_FALSE(PpmdCompressBuffer(data.data(), 100, level, out, size)) << level;
    EXPECT_EQ(size, 0);
  }
  for (int level : {2, 3}) {
    TBytes out;
    int32_t size = 99;
    EXPECT_FALSE(PpmdCompressBuffer(data.data(), 0, level, out, size));
    EXPECT_EQ(size, 0);
    // With a valid level the buffer is sized before the empty input is refused: 0 + 0 + 50 bytes.
    EXPECT_EQ(out.size(), 50u);
  }
}

TEST(PpmdEncodeStream, AnswersFalseInsteadOfWritingPastItsBuffer) {
  const TBytes noise = RandomBytes(5000, 8);
  TBytes full(8000);
  uint32_t written = 0;
  ASSERT_TRUE(PpmdEncodeStream(noise.data(), 5000, 5, 20, full.data(), 8000, written));
  // Capacities of 0 and 3 cannot take the 4-byte head, 4 takes nothing else, and the last is one
  // byte short of the real size. The list is built once, before the calls in the loop overwrite
  // `written`.
  for (uint32_t capacity : {0u, 3u, 4u, 100u, written - 1}) {
    // Exactly sized, so that the sanitizer sees any write past the end.
    TBytes out(capacity);
    EXPECT_FALSE(PpmdEncodeStream(noise.data(), 5000, 5, 20, out.data(), capacity, written)) << capacity;
  }
}

TEST(PpmdDecodeStream, RestartsTheModelWhenTheHeapRunsOutAndStillDecodesExactly) {
  const TBytes data = RepeatingTexture(kLevel3Piece, 5);
  TBytes packed(data.size() * 2);
  uint32_t written = 0;
  TPpmdStreamStats encoded;
  ASSERT_TRUE(PpmdEncodeStream(data.data(), kLevel3Piece, 16, 50, packed.data(), static_cast<uint32_t>(packed.size()),
                               written, &encoded));
  EXPECT_GE(encoded.restarts, 1);
  TBytes back(data.size());
  uint32_t produced = 0;
  TPpmdStreamStats decoded;
  ASSERT_TRUE(PpmdDecodeStream(packed.data(), written, back.data(), kLevel3Piece, produced, &decoded));
  // The stream is decoded by rebuilding the encoder's model symbol by symbol, so both sides must
  // run out of heap at the same symbol. A different heap layout on one side would make them part
  // ways there.
  EXPECT_EQ(decoded.restarts, encoded.restarts);
  // Where the heap runs out is part of the stored format too.
  EXPECT_EQ(encoded.restarts, 1);
  EXPECT_EQ(written, 503502u);
  EXPECT_EQ(Crc32(packed.data(), written), 0xe9e9b045u);
  EXPECT_EQ(produced, kLevel3Piece);
  EXPECT_TRUE(back == data);
}

TEST(PpmdDecompressBuffer, TakesOrderAndMemoryFromTheHeadOfEachPiece) {
  // Records of both levels in one buffer decode to the pieces in order.
  const TBytes a = TextLike(5000, 10);
  const TBytes b = RandomBytes(3000, 11);
  // Records carry their own length and head, so buffers of different levels can simply be
  // appended. Decompress is given no level at all.
  TBytes joined = Compress(a, 2);
  const TBytes second = Compress(b, 3);
  joined.insert(joined.end(), second.begin(), second.end());
  TBytes back;
  ASSERT_TRUE(Decompress(joined, a.size() + b.size(), back));
  TBytes expected = a;
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(back, expected);
}

TEST(PpmdDecompressBuffer, DecodesTheLevelsOfTheBlockCompressionWhicheverLevelTheCallerNames) {
  const TBytes data = TextLike(60000, 17);
  for (TCompressionLevel written : {clDefault, clMax}) {
    TBytes packed;
    int32_t packed_size = 0;
    ASSERT_TRUE(slCompressBuffer(data.data(), static_cast<int32_t>(data.size()), packed, written, packed_size));
    // In two of the four rounds the reader names a level other than the written one; the result
    // must not depend on it.
    for (TCompressionLevel read : {clDefault, clMax}) {
      SCOPED_TRACE(std::to_string(written) + " read as " + std::to_string(read));
      TBytes back;
      // Goes in as the expected length and comes back as the length decoded.
      int32_t size = static_cast<int32_t>(data.size());
      ASSERT_TRUE(slDecompressBuffer(packed.data(), packed_size, back, read, size));
      ASSERT_EQ(size, static_cast<int32_t>(data.size()));
      EXPECT_TRUE(back == data);
    }
  }
}

TEST(PpmdDecompressBuffer, ReportsAShorterResultForTheCallerToCompare) {
  const TBytes data = TextLike(4000, 12);
  TBytes back;
  // Room for 100 bytes too many still counts as success, so a true answer alone does not prove
  // that the expected length was reached.
  ASSERT_TRUE(Decompress(Compress(data, 2), data.size() + 100, back));
  EXPECT_EQ(back, data);
}

// Hostile and damaged buffers: each must answer false without writing past
// the expected size (the sanitizer build checks the writes).
TEST(PpmdDecompressBuffer, RefusesDamagedInput) {
  const TBytes data = TextLike(20000, 13);
  const TBytes good = Compress(data, 2);
  const uint32_t length = Le32(good, 0);
  struct TCase {
    const char* name;
    TBytes input;
    size_t expected;
  };
  std::vector<TCase> cases;
  // Copies the good record and replaces its length field alone, leaving head and data as they
  // were.
  auto with_length = [&](uint32_t l) {
    TBytes b = good;
    PutLe32(b, 0, l);
    return b;
  };
  cases.push_back({"negative length", with_length(0x80000000u), data.size()});
  // The length counts the 4-byte head, so 3 cannot be right, and 4 leaves no coded data.
  cases.push_back({"length below the head", with_length(3), data.size()});
  cases.push_back({"length past the input", with_length(length + 1), data.size()});
  cases.push_back({"length of the head alone", with_length(4), data.size()});
  cases.push_back({"short length field", TBytes(good.begin(), good.begin() + 3), data.size()});
  TBytes variant = good;
  // Byte 5 was 0x61. Its upper half is the variant and its lower half belongs to the memory size,
  // so 0x71 changes the variant alone.
  variant[5] = 0x71;  // variant code 7
  cases.push_back({"other variant", variant, data.size()});
  TBytes high_bits = good;
  high_bits[6] = 0x01;
  cases.push_back({"head bits above the variant", high_bits, data.size()});
  TBytes truncated(good.begin(), good.end() - 3);
  // The length is corrected to match the cut, so the shortage shows up in the decoder and not in
  // the record check.
  PutLe32(truncated, 0, length - 3);
  cases.push_back({"truncated stream", truncated, data.size()});
  cases.push_back({"cut without fixing the length", TBytes(good.begin(), good.end() - 1), data.size()});
  cases.push_back({"more output than expected", good, data.size() - 1});
  // A length field and a valid level-2 head, then 200000 bytes of noise. The decoder has plenty of
  // input left when its 1000 bytes of output are full and must stop there.
  TBytes endless(8 + 200000);
  PutLe32(endless, 0, static_cast<uint32_t>(endless.size() - 4));
  PutLe32(endless, 4, 0x6134);
  std::mt19937 rng(14);
  for (size_t i = 8; i < endless.size(); ++i) endless[i] = static_cast<uint8_t>(rng());
  cases.push_back({"endless noise", endless, 1000});
  TBytes flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  cases.push_back({"flipped bit", flipped, data.size()});
  TBytes empty_piece(4 + 64);
  uint32_t empty_length = 0;
  // The stream encoder accepts empty input, which the buffer function refuses, so this record has
  // to be put together by hand. A good record follows it, so a refusal can be blamed on the empty
  // one.
  ASSERT_TRUE(PpmdEncodeStream(nullptr, 0, 5, 20, empty_piece.data() + 4, 64, empty_length));
  PutLe32(empty_piece, 0, empty_length);
  empty_piece.resize(4 + empty_length);
  empty_piece.insert(empty_piece.end(), good.begin(), good.end());
  cases.push_back({"piece that codes nothing", empty_piece, data.size()});
  TBytes trailing = good;
  // One byte after the last record is too short for another length field.
  trailing.push_back(0);
  cases.push_back({"trailing byte", trailing, data.size()});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes out(c.expected);
    int32_t size = 0;
    const bool ok = PpmdDecompressBuffer(c.input.data(), static_cast<int32_t>(c.input.size()), out, size);
    // The reported size must stay within the expected one after a failure as well.
    EXPECT_LE(size, static_cast<int32_t>(c.expected));
    EXPECT_FALSE(ok && TBytes(out.begin(), out.begin() + size) == data);
    EXPECT_FALSE(ok);
  }
}

TEST(PpmdCompressBuffer, CallsOnDifferentThreadsDoNotShareAModel) {
  const TBytes a = TextLike(150000, 15);
  const TBytes b = RepeatingTexture(150000, 16);
  TBytes packed_a, packed_b;
  // The two calls use different levels and data and may overlap in time. Their results are then
  // compared with calls made one after the other, so state shared between threads would show as
  // differing bytes.
  std::thread ta([&] { packed_a = Compress(a, 2); });
  std::thread tb([&] { packed_b = Compress(b, 3); });
  ta.join();
  tb.join();
  EXPECT_EQ(packed_a, Compress(a, 2));
  EXPECT_EQ(packed_b, Compress(b, 3));
}

}  // namespace
}  // namespace storage
