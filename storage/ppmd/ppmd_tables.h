// The identifying values of PPMd variant G and its index tables, shared by
// the parts of the model.
#pragma once

#include <cstdint>

namespace storage::ppmd {

inline constexpr uint32_t kMaxFreq = 124;
inline constexpr int kTotalBits = 14;
inline constexpr uint32_t kBinScale = 1u << kTotalBits;
inline constexpr uint32_t kInterval = 128;
inline constexpr int kPeriodBits = 7;
inline constexpr uint32_t kStateSize = 6;
inline constexpr uint32_t kRawSuccessor = 0x80000000u;
inline constexpr int kSeeRows = 43;
inline constexpr int kSeeColumns = 8;

// Initial escape of a binary context, by column: even columns after a miss,
// odd ones after a hit; pairs for suffixes of 1, 2, 3-6, 7-50 and more symbols.
inline constexpr uint16_t kInitBinEsc[16] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC,
                                             0x64A1, 0x5ABC, 0x64A1, 0x5ABC, 0x64A1, 0x5ABC,
                                             0x6632, 0x6051, 0x6632, 0x6051};
// Escape estimate of a context's first escape, by binary probability / 1024.
inline constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// Column of a binary context's probability by its suffix's symbol count n
// (before the previous-success flag is added).
constexpr uint32_t BinaryColumn(uint32_t n) { return n <= 6 ? 2 * (n - 1) : n <= 50 ? 12 : 14; }

// Row of the escape estimation by the count d of unmasked symbols.
constexpr uint32_t SeeRow(uint32_t d) {
  return d <= 4 ? d - 1 : d <= 12 ? 4 + (d - 5) / 2 : d <= 44 ? 8 + (d - 13) / 4 : 16 + (d - 45) / 8;
}
static_assert(SeeRow(256) == kSeeRows - 1);

// Mean of an adaptive binary probability, taken with rounding.
constexpr uint32_t Mean(uint32_t probability) { return (probability + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

constexpr bool IsContext(uint32_t successor) { return successor != 0 && (successor & kRawSuccessor) == 0; }

}  // namespace storage::ppmd
