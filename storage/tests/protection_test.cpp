/*
 * Checks how protection objects chain, how they split buffers, streams, files and text into
 * chunks, and that a real cipher round-trips a file. Recorder stands in for a cipher: its log
 * gives the order of calls, and its add-one change shows how many links have handled a byte.
 */
#include "storage/crypto/protection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/stream.h"
#include "storage/crypto/rijndael.h"
#include "storage/crypto/string_format.h"
#include "testing/temp_dir.h"

namespace storage {
namespace {

// Records the calls that reach it and adds 1 to every byte it sees.
class Recorder : public TProtection {
 public:
  using TProtection::TProtection;
  void BeginAction(TPAction action) override {
    // The action is logged by its number, so B0 begins paEncode and B3 begins paCalc.
    log += "B" + std::to_string(action);
    TProtection::BeginAction(action);
  }
  void EndAction(TPAction action) override {
    log += "E" + std::to_string(action);
    TProtection::EndAction(action);
  }
  void ProcessChunk(void* buffer, int32_t size, TPAction action) override {
    log += "C" + std::to_string(size);
    auto* p = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < size; ++i) ++p[i];
    // Passes the changed bytes on, so the next link works on this one's result: "abc" becomes
    // "bcd" in the head and "cde" in the tail.
    TProtection::ProcessChunk(buffer, size, action);
  }
  std::string log;
};

TEST(Protection, CircularChainsAreRefusedAndNothingChanges) {
  auto a = std::make_shared<Recorder>();
  auto b = std::make_shared<Recorder>(a);
  EXPECT_THAT([&] { a->SetProtection(a); },
              ::testing::ThrowsMessage<EProtection>(
                  "Circular Protection detected, Protection Object is invalid."));
  // b already leads to a, so this link would close a loop of two. It becomes legal once b lets go
  // of a.
  EXPECT_THROW(a->SetProtection(b), EProtection);
  EXPECT_EQ(a->Protection(), nullptr);
  EXPECT_EQ(b->Protection(), a);
  b->SetProtection(nullptr);
  a->SetProtection(b);  // no longer circular
  EXPECT_EQ(a->Protection(), b);
  a->SetProtection(nullptr);
}

TEST(Protection, OperationsAreForwardedAlongTheChain) {
  auto tail = std::make_shared<Recorder>();
  Recorder head(tail);
  std::string data = "abc";
  EXPECT_EQ(head.ProcessBuffer(data.data(), 3, paCalc), 3);
  EXPECT_EQ(head.log, "B3C3E3");
  EXPECT_EQ(tail->log, "B3C3E3");
  EXPECT_EQ(data, "cde");
}

TEST(Protection, StreamsAreProcessedInChunksAndCalcWritesNothing) {
  Recorder recorder;
  base::TMemoryStream stream(std::vector<uint8_t>(5000, 1));
  // Without a destination the result goes back into the source, and -1 takes the whole stream:
  // 5000 bytes make chunks of 4096 and 904.
  recorder.ProcessStream(&stream, nullptr, -1, paEncode);
  EXPECT_EQ(recorder.log, "B0C4096C904E0");
  EXPECT_EQ(stream.Bytes(), std::vector<uint8_t>(5000, 2));
  stream.SetPosition(0);
  // Recorder still changes its chunk here, but for paCalc the change must not reach the stream.
  recorder.ProcessStream(&stream, nullptr, -1, paCalc);
  EXPECT_EQ(stream.Bytes(), std::vector<uint8_t>(5000, 2));
  base::TMemoryStream dest;
  stream.SetPosition(10);
  recorder.ProcessStream(&stream, &dest, 20, paEncode);  // from the position on
  EXPECT_EQ(dest.Bytes(), std::vector<uint8_t>(20, 3));
}

TEST(Protection, FilesAreProcessedInPlaceOrIntoANewFile) {
  test_support::TempDir dir;
  const std::string plain(10000, 'p');
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // cipher opens it.
  std::ofstream(dir / "source", std::ios::binary) << plain;
  TCipher_Rijndael cipher("pw");
  cipher.ProcessFile(dir / "source", dir / "dest", paEncode);
  cipher.ProcessFile(dir / "dest", "", paDecode);  // blank dest: in place
  std::ifstream in(dir / "dest", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), plain);
}

TEST(Protection, TextIsEncodedIntoTheFormatAndDecodedFromIt) {
  Recorder recorder;
  EXPECT_EQ(recorder.ProcessText("", paEncode, fmtHEX), "");
  // Encoding processes first and formats last, so "abc" becomes "bcd" and then 626364. Decoding
  // reads the hex first and processes after.
  EXPECT_EQ(recorder.ProcessText("abc", paEncode, fmtHEX), "626364");
  EXPECT_EQ(recorder.ProcessText("616263", paDecode, fmtHEX), "bcd");
}

}  // namespace
}  // namespace storage
