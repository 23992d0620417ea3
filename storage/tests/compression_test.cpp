/*
 * Exercises level 1 compression in both directions, against Python's zlib, the zlib library and
 * itself. One group of tests goes through slCompressBuffer and slDecompressBuffer, which handle
 * one value per call; the other keeps a TZlibLevel1 coder alive over many values and compares its
 * bytes with theirs. Sample supplies repeatable input, and files in a temporary folder carry data
 * to and from Python. For decompression the size argument is both input and output: it must hold
 * the expected size before the call, so the tests set it again before each new attempt.
 */
#include "storage/compression.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/base/exception.h"
#include "python_reference.h"
#include "testing/temp_dir.h"

namespace storage {
namespace {

// In each run of 97 bytes the first 60 are letters from 'a' to 'g' and the other 37 are random, so
// the data shrinks but still contains literals. The fixed seed makes a shorter sample a prefix of
// a longer one.
std::vector<uint8_t> Sample(size_t n) {
  std::mt19937 random(5);
  std::vector<uint8_t> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i % 97 < 60 ? 'a' + i % 7 : random());
  return data;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened gives an empty vector, so callers check for that or for Python's
// success.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file "plain" of the folder compressed by Python's zlib at a level;
// empty when Python failed.
std::vector<uint8_t> PythonStream(const test_support::TempDir& dir, int level) {
  // RunPython reports through this flag; it starts as false so that a failed start cannot pass for
  // success.
  bool ok = false;
  storage::testing::RunPython({"-c",
                               "import sys, zlib\n"
                               "open(sys.argv[2], 'wb').write(zlib.compress(open(sys.argv[1], "
                               "'rb').read(), int(sys.argv[3])))\n",
                               (dir / "plain"), (dir / "packed"), std::to_string(level)},
                              ok);
  return ok ? ReadFile((dir / "packed")) : std::vector<uint8_t>();
}

TEST(Compression, Level1IsOneZlibStreamThatPythonDecodes) {
  test_support::TempDir dir;
  const auto data = Sample(100000);
  std::vector<uint8_t> packed;
  int32_t packed_size = -1;
  ASSERT_TRUE(slCompressBuffer(data.data(), static_cast<int32_t>(data.size()), packed, clFastest,
                               packed_size));
  ASSERT_EQ(packed.size(), static_cast<size_t>(packed_size));
  EXPECT_LT(packed_size, 100000);
  WriteFile((dir / "packed"), packed);
  bool ok = false;
  // eof proves that the stream's end was reached and an empty unused_data that nothing follows it,
  // so the buffer is exactly one complete stream.
  storage::testing::RunPython(
      {"-c",
       "import sys, zlib\n"
       "d = zlib.decompressobj()\n"
       "out = d.decompress(open(sys.argv[1], 'rb').read())\n"
       "assert d.eof and not d.unused_data\n"
       "open(sys.argv[2], 'wb').write(out)\n",
       (dir / "packed"), (dir / "unpacked")},
      ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ReadFile((dir / "unpacked")), data);
}

TEST(Compression, Level1DecodesPythonsStreamsOfEveryLevel) {
  test_support::TempDir dir;
  const auto data = Sample(70000);
  WriteFile((dir / "plain"), data);
  // Python's level changes how the data was packed, not the format, so clFastest must read all
  // three.
  for (int level : {1, 6, 9}) {
    const auto packed = PythonStream(dir, level);
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> out;
    int32_t out_size = static_cast<int32_t>(data.size());
    ASSERT_TRUE(slDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), out,
                                   clFastest, out_size))
        << level;
    EXPECT_EQ(out_size, static_cast<int32_t>(data.size()));
    EXPECT_EQ(out, data);
  }
}

TEST(Compression, EmptyInputAtLevel1IsAShortStream) {
  // Gives the empty input a real address, which keeps this case apart from the nil input that
  // raises in InterfaceContract.
  const uint8_t nothing = 0;
  std::vector<uint8_t> packed;
  int32_t size = -1;
  ASSERT_TRUE(slCompressBuffer(&nothing, 0, packed, clFastest, size));
  EXPECT_GT(size, 0);
  // length is the room on entry, 1 byte, and the bytes produced on return, which must be 0.
  uLongf length = 1;
  uint8_t out = 0;
  EXPECT_EQ(uncompress(&out, &length, packed.data(), static_cast<uLong>(size)), Z_OK);
  EXPECT_EQ(length, 0u);
}

// A stream that inflates past the expected size is refused without writing
// past it, whatever the real size (a decompression bomb).
TEST(Compression, InflatingPastTheExpectedSizeIsRefused) {
  // 1 MiB of zeros packs into a tiny fraction of its size, so the input size gives no hint of the
  // output size.
  const std::vector<uint8_t> zeros(1 << 20, 0);
  std::vector<uint8_t> bomb(compressBound(zeros.size()));
  uLongf bomb_size = bomb.size();
  ASSERT_EQ(compress2(bomb.data(), &bomb_size, zeros.data(), zeros.size(), 9), Z_OK);
  // The last limit, 1048575, is one byte short of the real size and catches an off-by-one at the
  // end.
  for (int32_t expected : {1, 1000, (1 << 20) - 1}) {
    std::vector<uint8_t> out;
    int32_t out_size = expected;
    EXPECT_FALSE(slDecompressBuffer(bomb.data(), static_cast<int32_t>(bomb_size), out, clFastest,
                                    out_size))
        << expected;
    // Even after the refusal the buffer has exactly the expected size; it was not grown to fit the
    // stream.
    EXPECT_EQ(out.size(), static_cast<size_t>(expected));
  }
  std::vector<uint8_t> out;
  int32_t exact = 1 << 20;
  EXPECT_TRUE(slDecompressBuffer(bomb.data(), static_cast<int32_t>(bomb_size), out, clFastest,
                                 exact));
  EXPECT_EQ(exact, 1 << 20);
}

TEST(Compression, DamagedOrShortStreamsAnswerFalse) {
  const auto data = Sample(5000);
  std::vector<uint8_t> packed;
  int32_t size = 0;
  ASSERT_TRUE(slCompressBuffer(data.data(), 5000, packed, clFastest, size));
  std::vector<uint8_t> out;
  int32_t out_size = 5000;
  // Half of the stream ends before the final block and the checksum, so it must fail even if the
  // bytes so far decode.
  EXPECT_FALSE(slDecompressBuffer(packed.data(), size / 2, out, clFastest, out_size));
  auto damaged = packed;
  damaged[size / 2] ^= 0x55;
  damaged[size / 2 + 1] ^= 0xAA;
  out_size = 5000;
  const bool decoded = slDecompressBuffer(damaged.data(), size, out, clFastest, out_size);
  // Either outcome is accepted for damage in the middle, except success with the original data.
  EXPECT_TRUE(!decoded || out != data);
  // Not a zlib header: the low four bits of the first byte are 1 instead of 8, and 1 * 256 + 2 =
  // 258 is no multiple of 31.
  const uint8_t garbage[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  out_size = 5000;
  EXPECT_FALSE(slDecompressBuffer(garbage, 8, out, clFastest, out_size));
}

// A table manager keeps one coder for all its values: after any value, a
// failed inflate among them, it makes slCompressBuffer's bytes and reads its
// own streams back exactly.
TEST(Compression, ReusedCoderMakesTheBytesOfAFreshOne) {
  TZlibLevel1 coder;
  TScratch packed;
  std::vector<uint8_t> plain;
  // Large, empty and tiny values alternate, so state left over from one would show up in the bytes
  // of the next.
  for (size_t n : {size_t(70000), size_t(0), size_t(1), size_t(5000), size_t(300000)}) {
    const auto data = Sample(n);
    std::vector<uint8_t> fresh;
    int32_t fresh_size = 0;
    // data() of an empty vector may be null, so the empty value passes the address of a literal
    // instead.
    ASSERT_TRUE(slCompressBuffer(n ? data.data() : reinterpret_cast<const uint8_t*>(""), int32_t(n),
                                 fresh, clFastest, fresh_size));
    size_t made = 0;
    uint8_t* out = packed.Get(coder.Bound(n));
    ASSERT_TRUE(coder.Deflate(data.data(), n, out, made)) << n;
    ASSERT_EQ(std::vector<uint8_t>(out, out + made), fresh) << n;
    // For an empty value n - 1 below would wrap around to the largest size_t.
    if (n == 0) continue;
    const uint8_t garbage[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    plain.assign(n, 0);
    // Fails on purpose before the good calls, which then show that the coder recovers from an
    // error.
    EXPECT_FALSE(coder.Inflate(garbage, 8, plain.data(), n));
    EXPECT_FALSE(coder.Inflate(out, made, plain.data(), n - 1)) << "more bytes than room";
    plain.assign(n + 1, 0);
    EXPECT_FALSE(coder.Inflate(out, made, plain.data(), n + 1)) << "fewer bytes than asked";
    size_t produced = 0;
    // Inflate demands exactly the size asked for; InflateWithin takes it as an upper limit and
    // reports the real count in produced.
    EXPECT_TRUE(coder.InflateWithin(out, made, plain.data(), n + 1, produced));
    EXPECT_EQ(produced, n);
    ASSERT_TRUE(coder.Inflate(out, made, plain.data(), n));
    // plain still has n + 1 bytes, so only the first n are compared.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), plain.begin())) << n;
  }
}

// Python's streams of every level read as Inflate reads them, while a
// wrong Adler-32 is the one fault left to the caller's own checksum: a bad
// header, a missing trailer, a short or an overlong stream still fail.
TEST(Compression, UncheckedInflateLeavesOnlyTheAdlerToTheCaller) {
  test_support::TempDir dir;
  const auto data = Sample(70000);
  WriteFile((dir / "plain"), data);
  TZlibLevel1 coder;
  std::vector<uint8_t> out(data.size());
  for (int level : {1, 6, 9}) {
    const auto packed = PythonStream(dir, level);
    ASSERT_FALSE(packed.empty());
    std::fill(out.begin(), out.end(), 0);
    ASSERT_TRUE(coder.InflateUnchecked(packed.data(), packed.size(), out.data(), out.size())) << level;
    EXPECT_EQ(out, data) << level;
    auto wrong_sum = packed;
    // The last four bytes of a zlib stream are its Adler-32, so this spoils the sum and leaves the
    // compressed data intact.
    wrong_sum.back() ^= 1;
    EXPECT_FALSE(coder.Inflate(wrong_sum.data(), wrong_sum.size(), out.data(), out.size()));
    EXPECT_TRUE(coder.InflateUnchecked(wrong_sum.data(), wrong_sum.size(), out.data(), out.size()));
    const struct {
      const char* what;
      std::vector<uint8_t> bytes;
      size_t size;
    } refused[] = {
        {"no trailer", std::vector<uint8_t>(packed.begin(), packed.end() - 4), data.size()},
        {"cut", std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2), data.size()},
        {"more bytes than room", packed, data.size() - 1},
        {"fewer bytes than asked", packed, data.size() + 1},
        {"method", [&] { auto b = packed; b[0] = 0x79; return b; }(), data.size()},
        {"header sum", [&] { auto b = packed; b[1] ^= 1; return b; }(), data.size()},
        {"dictionary", [&] { auto b = packed; b[1] |= 0x20; return b; }(), data.size()},
    };
    // One byte more than the data, so that the case asking for data.size() + 1 has real room
    // behind it.
    std::vector<uint8_t> room(data.size() + 1);
    // Apart from the sizes, the cases cut the trailer or the data, or change the two header bytes.
    // For example 0x789C is 30876 = 31 * 996; flipping its lowest bit leaves a remainder of 1.
    for (const auto& r : refused)
      EXPECT_FALSE(coder.InflateUnchecked(r.bytes.data(), r.bytes.size(), room.data(), r.size))
          << level << ": " << r.what;
  }
}

TEST(Compression, InterfaceContract) {
  const auto data = Sample(100);
  std::vector<uint8_t> out = {42};
  int32_t size = 0;
  // An expected size of 0 is refused before out is touched, so the 42 survives.
  EXPECT_FALSE(slDecompressBuffer(data.data(), 100, out, clFastest, size));  // expected 0
  EXPECT_EQ(out, std::vector<uint8_t>{42});
  size = 100;
  EXPECT_FALSE(slDecompressBuffer(data.data(), 100, out, clNone, size));
  EXPECT_FALSE(slDecompressBuffer(data.data(), 100, out, static_cast<TCompressionLevel>(4), size));
  EXPECT_EQ(size, 100);
  size = 7;
  // A refused compression sets the size to 0, while the refused decompressions above leave it at
  // 100.
  EXPECT_FALSE(slCompressBuffer(data.data(), 100, out, static_cast<TCompressionLevel>(4), size));
  EXPECT_EQ(size, 0);
  EXPECT_FALSE(slCompressBuffer(data.data(), -1, out, clFastest, size));
  // A nil input with a length is the one case here that raises instead of answering false.
  EXPECT_THAT([&] { slCompressBuffer(nullptr, 10, out, clFastest, size); },
              ::testing::ThrowsMessage<base::Exception>("slCompressBuffer - inBuf = nil"));
}

}  // namespace
}  // namespace storage
