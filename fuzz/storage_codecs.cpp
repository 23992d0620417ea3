// Stored text and blocks of the cipher library as hostile input. The first
// byte chooses the routine:
//   0: level-1 block decompression; the next two bytes give the expected size
//   1: decoding of the text in every string format
//   2: LIKE and the collation compares; the rest splits at its first zero
//      into a string and a pattern
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dataset/like_match.h"
#include "storage/collation.h"
#include "storage/compression.h"
#include "storage/crypto/string_format.h"

namespace {

void Decompress(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const int32_t expected = (int32_t{data[0]} | int32_t{data[1]} << 8) + 1;
  std::vector<uint8_t> out;
  int32_t out_size = expected;
  const bool ok = storage::slDecompressBuffer(data + 2, static_cast<int32_t>(size - 2), out,
                                              storage::clFastest, out_size);
  if (out.size() != static_cast<size_t>(expected) || out_size < 0 || out_size > expected ||
      (ok && out_size == 0)) {
    __builtin_trap();
  }
}

void DecodeFormats(const uint8_t* data, size_t size) {
  for (int32_t code : {storage::fmtCOPY, storage::fmtHEX, storage::fmtHEXL, storage::fmtMIME64,
                       storage::fmtUU, storage::fmtXX}) {
    try {
      storage::FormatToBytes(data, static_cast<int32_t>(size), code);
    } catch (const storage::EStringFormat&) {
    }
  }
}

void Compare(const uint8_t* data, size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t split = all.find('\0');
  const std::string s = all.substr(0, split);
  const std::string pattern = split == std::string::npos ? "" : all.substr(split + 1);
  const std::string p = pattern.substr(0, pattern.find('\0'));
  engine::MatchLikePattern(s.c_str(), p.c_str(), true);
  engine::MatchLikePattern(s.c_str(), p.c_str(), false);
  const int32_t forward = storage::CollateCompareText(s.c_str(), p.c_str());
  const int32_t backward = storage::CollateCompareText(p.c_str(), s.c_str());
  if ((forward > 0) != (backward < 0)) __builtin_trap();
  storage::CollateCompareStrLen(s.c_str(), p.c_str(), static_cast<uint32_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  switch (data[0] % 3) {
    case 0: Decompress(data + 1, size - 1); break;
    case 1: DecodeFormats(data + 1, size - 1); break;
    default: Compare(data + 1, size - 1); break;
  }
  return 0;
}
