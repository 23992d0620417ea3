/*
 * Changes case, compares, trims, quotes and converts integers on plain byte strings. Bytes outside
 * the ASCII letters pass through case changes untouched, which keeps UTF-8 sequences whole. The
 * integer parsers are stacked: StrToIntDef calls StrToInt, which narrows the result of StrToInt64,
 * so they share one syntax and one exception type.
 */
#include "platform/base/strings.h"

#include <cstdio>
#include <limits>

#include "platform/base/exception.h"

namespace base {

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperCaseChar(c);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerCaseChar(c);
  return out;
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes of 0x80 and above sort after ASCII even where char is signed.
    const auto ca = static_cast<unsigned char>(LowerCaseChar(a[i]));
    const auto cb = static_cast<unsigned char>(LowerCaseChar(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

namespace {
// Without the cast, UTF-8 bytes would be negative where char is signed and would be trimmed as
// blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string IntToHex(uint64_t value, int digits) {
  char buffer[32];
  // digits is a minimum width: 255 with 4 gives "00FF", while a longer number keeps its full
  // length.
  std::snprintf(buffer, sizeof buffer, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buffer;
}

int64_t StrToInt64(std::string_view s) {
  auto fail = [&]() -> int64_t {
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  };
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  unsigned base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, a lone sign and a bare "$" or "0x" have no digits left and are refused.
  if (i >= s.size()) return fail();
  // The 128-bit type has room for one more digit beyond the 64-bit range, so the range test after
  // each step sees the true value.
  unsigned __int128 value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return fail();
    value = value * base + digit;
    // Allows one more than the maximum, because -9223372036854775808 has that magnitude; the check
    // after the loop refuses it when there is no minus sign.
    if (value > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + 1) return fail();
  }
  if (!negative && value > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())) return fail();
  return negative ? static_cast<int64_t>(-static_cast<__int128>(value)) : static_cast<int64_t>(value);
}

int32_t StrToInt(std::string_view s) {
  const int64_t value = StrToInt64(s);
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

int32_t StrToIntDef(std::string_view s, int32_t fallback) {
  try {
    return StrToInt(s);
  } catch (const EConvertError&) {
    // Covers numbers out of range as well as malformed text: "3000000000" gives the fallback.
    return fallback;
  }
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
bool EndsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

std::string AnsiQuotedStr(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

}  // namespace base
