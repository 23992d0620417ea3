// String helpers on UTF-8 byte strings. Case changes touch ASCII letters only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

inline char UpperCaseChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline char LowerCaseChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);  // ASCII case ignored
int CompareText(std::string_view a, std::string_view b);  // <0, 0, >0

std::string Trim(std::string_view s);       // blanks and control characters
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);
// Decimal, with an optional sign, or hexadecimal after '$' or "0x", within
// the type's range; leading and trailing blanks are refused. Raises
// EConvertError "'<s>' is not a valid integer value".
int64_t StrToInt64(std::string_view s);
int32_t StrToInt(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t fallback);

// The text between double quotes, as messages show names: a quote inside is
// kept as it is.
std::string Quoted(std::string_view text);
// The text between `quote` characters, each one inside doubled, so that the
// result reads back as the same text.
std::string AnsiQuotedStr(std::string_view text, char quote = '"');

bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);

}  // namespace base
