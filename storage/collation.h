// One order for 8-bit (UTF-8 byte) strings, used by the container directory
// and the engine's keys and filters.
//
// The order is built in and does not depend on the machine's installed
// locales: a fixed rank for each of the 256 byte values, a strict total
// order, so every comparison runs on tables. When the locale (LC_COLLATE,
// else LANG) begins with "tr" the Turkish tables are used. Stored structures
// that depend on this order (directory and index order) are re-sorted by
// their readers when found out of order.
//
// Results: negative when s1 sorts first, 0 when equal, positive after; an
// empty string sorts before every other. Buffers are zero-terminated and
// never written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace storage {

// Builds the tables for the process's locale; runs by itself on first use.
void BuildCollationTables();
// Builds the tables for a named locale (e.g. "tr_TR.UTF-8", "en_US.UTF-8").
void BuildCollationTables(std::string_view locale);
bool CollationIsTurkish();

// The rank of a byte value (0 = lowest) and the rank of its upper-case form.
uint8_t CollateRank(uint8_t byte);
uint8_t CollateUpperRank(uint8_t rank);

int32_t CollateCompareStr(const char* s1, const char* s2);
int32_t CollateCompareText(const char* s1, const char* s2);
// Over at most max_len bytes; a terminator within them takes part, nothing
// after a terminator is read. max_len 0 gives 0.
int32_t CollateCompareStrLen(const char* s1, const char* s2, uint32_t max_len);
int32_t CollateCompareTextLen(const char* s1, const char* s2, uint32_t max_len);

// The text up to its first terminator as the upper-case ranks of its bytes:
// two such keys compared bytewise (unsigned) order as CollateCompareText
// orders the texts, so a sort folds every text once, not per comparison.
// Every byte of a key is 1 .. 255.
std::string CollateTextKey(std::string_view text);

}  // namespace storage
