#include "engine/dataset/like_match.h"

#include "storage/collation.h"

namespace engine {
namespace {

bool SameChar(char s, char p, bool ignore_case) {
  const char a[2] = {s, '\0'};
  const char b[2] = {p, '\0'};
  return (ignore_case ? storage::CollateCompareTextLen(a, b, 1) : storage::CollateCompareStrLen(a, b, 1)) == 0;
}

// A small built-in upper-case folding of UTF-16 units: ASCII, Latin-1,
// the pairs of Latin Extended-A, Greek and Cyrillic; the Turkish tables add
// i to dotted capital I and dotless i to I.
char16_t UpperW(char16_t c, bool turkish) {
  if (turkish && c == u'i') return u'\u0130';
  if (turkish && c == u'\u0131') return u'I';
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17F) {
    const bool even_lower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (even_lower ? (c % 2 == 0) : (c % 2 == 1)) return static_cast<char16_t>(c - 1);
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

// '%' runs match greedily with a return to the last '%' on a mismatch: the
// result equals trying every split, without the exponential backtracking.
template <class Char, class Same>
bool Match(const Char* s, const Char* p, Same same) {
  const Char* star_p = nullptr;
  const Char* star_s = nullptr;
  while (*s != 0) {
    if (*p == '%') {
      while (*p == '%') ++p;
      if (*p == 0) return true;
      star_p = p;
      star_s = s;
      continue;
    }
    if (*p != 0 && (*p == '_' || same(*s, *p))) {
      ++s;
      ++p;
      continue;
    }
    if (star_p == nullptr) return false;
    p = star_p;
    s = ++star_s;
  }
  while (*p == '%') ++p;
  return *p == 0;
}

}  // namespace

bool MatchLikePattern(const char* s, const char* pattern, bool ignore_case) {
  return Match(s, pattern, [ignore_case](char a, char b) { return SameChar(a, b, ignore_case); });
}

bool MatchLikePatternW(const char16_t* s, const char16_t* pattern, bool ignore_case) {
  const bool turkish = storage::CollationIsTurkish();
  return Match(s, pattern, [ignore_case, turkish](char16_t a, char16_t b) {
    return a == b || (ignore_case && UpperW(a, turkish) == UpperW(b, turkish));
  });
}

}  // namespace engine
