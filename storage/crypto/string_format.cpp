/*
 * Turns bytes into text and back in one of several formats, chosen by a numeric code.
 * BytesToFormat and FormatToBytes look the code up, let the format vet the input through
 * IsValidInput, then hand it to EncodeBytes or DecodeText. The character tables drive both
 * directions: a digit's position is its value, and the characters after the digits are accepted in
 * input but carry no value. The registry is shared by the whole process, filled with the built-in
 * formats on first use and guarded by a mutex. That mutex covers the lookup but not the
 * conversion, so formats must hold no changing state.
 */
#include "storage/crypto/string_format.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace storage {
namespace {

// The order matters: encoding indexes the first 16 characters by nibble value. The rest merely
// widens what IsValidInput lets through.
constexpr std::string_view kHexTable =
    "0123456789ABCDEFX$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
constexpr std::string_view kHexLTable =
    "0123456789abcdefX$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";
// '=' sits at index 64, just past the digits, so validation accepts it while DigitOf with 64
// digits never takes it for a value.
constexpr std::string_view kMime64Table =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    "= $()[]{},;:-_\\*\"'\t\n\r";
// Value 0 is the backquote and value v from 1 to 63 is the character 32 + v. A space lies behind
// the digits, so decoding skips it and does not read it as zero.
constexpr std::string_view kUUTable =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ \t\n\r";
constexpr std::string_view kXXTable =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz \"()[]'\t\n\r";

// A multiple of 3, so that just the last line of an encoding can end in a partial group, and below
// 64, so that the count fits in one digit.
constexpr int kUULineBytes = 45;

// Index of c among the first `digits` characters of the table, or -1.
int DigitOf(std::string_view table, size_t digits, char c) {
  const size_t at = table.substr(0, digits).find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// A zero byte is refused, since the tables' views end before their terminator. Empty input passes.
bool AllIn(std::string_view table, const char* value, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (table.find(value[i]) == std::string_view::npos) return false;
  }
  return true;
}

// Takes both letter cases whatever the table, so HEX and HEXL decode each other's output.
int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void RaiseInvalidDecoding(const TStringFormat& format) {
  throw EStringFormat("Input is not an valid " + format.DisplayName() + " Format.");
}

struct Registry {
  std::mutex mutex;
  std::vector<const TStringFormat*> formats;
};

Registry& TheRegistry();

// The caller holds the mutex, except while the registry is being built. Replacing in place keeps
// one entry per code, so a lookup cannot find a stale duplicate.
void RegisterLocked(Registry& registry, const TStringFormat* format) {
  if (format == nullptr || format->FormatCode() == -1) return;
  for (auto& present : registry.formats) {
    if (present->FormatCode() == format->FormatCode()) {
      present = format;
      return;
    }
  }
  registry.formats.push_back(format);
}

Registry& TheRegistry() {
  // The language runs this initializer once, even when several threads arrive together. The
  // formats are static because the registry keeps just their addresses.
  static Registry* registry = [] {
    static const TStringFormat copy;
    static const TStringFormat_HEX hex;
    static const TStringFormat_HEXL hexl;
    static const TStringFormat_MIME64 mime64;
    static const TStringFormat_UU uu;
    static const TStringFormat_XX xx;
    auto* r = new Registry;
    for (const TStringFormat* f : {static_cast<const TStringFormat*>(&copy),
                                   static_cast<const TStringFormat*>(&hex),
                                   static_cast<const TStringFormat*>(&hexl),
                                   static_cast<const TStringFormat*>(&mime64),
                                   static_cast<const TStringFormat*>(&uu),
                                   static_cast<const TStringFormat*>(&xx)}) {
      // Calls RegisterLocked directly: RegisterStringFormats would call TheRegistry again and
      // re-enter this unfinished initialization.
      RegisterLocked(*r, f);
    }
    return r;
  }();
  return *registry;
}

const TStringFormat& FormatOrRaise(int32_t code) {
  const TStringFormat* format = FindStringFormat(code);
  if (format == nullptr) {
    throw EStringFormat("String Format \"" + std::to_string(code) + "\" not exists.");
  }
  return *format;
}

}  // namespace

// copy --------------------------------------------------------------------

std::string TStringFormat::DecodeText(const char* value, int32_t length) const {
  return std::string(value, static_cast<size_t>(length));
}

std::string TStringFormat::EncodeBytes(const uint8_t* value, int32_t length) const {
  return std::string(reinterpret_cast<const char*>(value), static_cast<size_t>(length));
}

bool TStringFormat::IsValidInput(const char*, int32_t, bool) const { return true; }

// hexadecimal -------------------------------------------------------------

std::string_view TStringFormat_HEX::CharTable() const { return kHexTable; }
std::string_view TStringFormat_HEXL::CharTable() const { return kHexLTable; }

std::string TStringFormat_HEX::EncodeBytes(const uint8_t* value, int32_t length) const {
  // The virtual call lets HEXL share this code: byte 0x1F gives "1F" here and "1f" there.
  const std::string_view digits = CharTable();
  std::string text;
  text.reserve(static_cast<size_t>(length) * 2);
  for (int32_t i = 0; i < length; ++i) {
    text += digits[value[i] >> 4];
    text += digits[value[i] & 15];
  }
  return text;
}

bool TStringFormat_HEX::IsValidInput(const char* value, int32_t length, bool for_decoding) const {
  // Encoding takes any bytes. MIME64 inherits this check and is tested against its own table
  // through CharTable.
  return !for_decoding || AllIn(CharTable(), value, length);
}

// The first prefix marker (X, x or $) restarts the output, so "0x1F" and
// "$1F" both give 0x1F; a last unpaired nibble is dropped.
std::string TStringFormat_HEX::DecodeText(const char* value, int32_t length) const {
  std::string bytes;
  int high = -1;
  bool marker_seen = false;
  for (int32_t i = 0; i < length; ++i) {
    const char c = value[i];
    if (c == 'X' || c == 'x' || c == '$') {
      // In "0x1F" the leading 0 is already pending as a high nibble, so the marker must drop it
      // too. Later markers are skipped like separators and keep what was collected: "$1F$2A" gives
      // 1F 2A.
      if (!marker_seen) {
        marker_seen = true;
        bytes.clear();
        high = -1;
      }
      continue;
    }
    const int nibble = HexNibble(c);
    // Separators leave a pending nibble alone, so "1 F" still gives 0x1F.
    if (nibble < 0) continue;
    if (high < 0) {
      high = nibble;
    } else {
      bytes += static_cast<char>(high << 4 | nibble);
      high = -1;
    }
  }
  return bytes;
}

// Base64 ------------------------------------------------------------------

std::string_view TStringFormat_MIME64::CharTable() const { return kMime64Table; }

std::string TStringFormat_MIME64::EncodeBytes(const uint8_t* value, int32_t length) const {
  const std::string_view digits = kMime64Table;
  std::string text;
  text.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
  for (int32_t i = 0; i < length; i += 3) {
    const int32_t n = std::min(3, length - i);
    uint32_t group = static_cast<uint32_t>(value[i]) << 16;
    if (n > 1) group |= static_cast<uint32_t>(value[i + 1]) << 8;
    if (n > 2) group |= value[i + 2];
    for (int k = 0; k < 4; ++k) {
      // n input bytes need n + 1 digits and '=' fills the rest. The single byte 0x4D makes group
      // 0x4D0000, digits 19 and 16, hence "TQ==".
      text += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return text;
}

std::string TStringFormat_MIME64::DecodeText(const char* value, int32_t length) const {
  // Other characters are left out before grouping, so line breaks cannot shift the groups of four.
  // Missing padding is filled in below, so "TQ" decodes like "TQ==".
  std::vector<int> counted;  // digit values; -1 for '='
  for (int32_t i = 0; i < length; ++i) {
    if (value[i] == '=') {
      counted.push_back(-1);
      continue;
    }
    const int digit = DigitOf(kMime64Table, 64, value[i]);
    if (digit >= 0) counted.push_back(digit);
  }
  while (counted.size() % 4 != 0) counted.push_back(-1);
  std::string bytes;
  for (size_t g = 0; g < counted.size(); g += 4) {
    uint32_t group = 0;
    int pads = 0;
    for (int k = 0; k < 4; ++k) {
      const int v = counted[g + k];
      if (v < 0) ++pads;
      group = group << 6 | static_cast<uint32_t>(v < 0 ? 0 : v);
    }
    // Each pad costs one output byte: "TQ==" has two and gives just 0x4D. A lone leftover digit
    // gets three pads and gives nothing. Pads count per group, so digits after a padded group are
    // still decoded.
    for (int k = 0; k < 3 - std::min(pads, 3); ++k) {
      bytes += static_cast<char>(group >> (16 - 8 * k));
    }
  }
  return bytes;
}

// UU and XX ---------------------------------------------------------------

std::string_view TStringFormat_UU::CharTable() const { return kUUTable; }
std::string_view TStringFormat_XX::CharTable() const { return kXXTable; }

std::string TStringFormat_UU::EncodeBytes(const uint8_t* value, int32_t length) const {
  const std::string_view digits = CharTable();
  std::string text;
  for (int32_t line = 0; line < length; line += kUULineBytes) {
    const int32_t count = std::min(kUULineBytes, length - line);
    // A line is its byte count as one digit, then four digits per group, with no line break. For
    // the single byte 0x4D, UU gives "!30``".
    text += digits[count];
    for (int32_t i = 0; i < count; i += 3) {
      uint32_t group = 0;
      for (int k = 0; k < 3; ++k) {
        // Zeros fill a short last group, because reading on would pass the end of the input. The
        // count digit tells the decoder how many bytes are real.
        group = group << 8 | (i + k < count ? value[line + i + k] : 0u);
      }
      for (int k = 0; k < 4; ++k) text += digits[(group >> (18 - 6 * k)) & 63];
    }
  }
  return text;
}

namespace {

// Walks UU/XX lines; `emit` receives the bytes of each decoded group. false
// when the text does not split exactly into lines.
template <class Emit>
bool WalkUULines(std::string_view table, const char* value, int32_t length, Emit emit) {
  int32_t i = 0;
  // Returns the next digit value and moves past it, skipping all other characters; -1 means the
  // text has ended.
  auto next_digit = [&]() -> int {
    for (; i < length; ++i) {
      const int digit = DigitOf(table, 64, value[i]);
      if (digit >= 0) {
        ++i;
        return digit;
      }
    }
    return -1;
  };
  while (true) {
    const int count = next_digit();
    // Ending where a count is due is the one successful end, so empty text is whole. A count of
    // zero has no groups, and the walk goes on to the next count.
    if (count < 0) return true;
    if (count > kUULineBytes) return false;
    for (int done = 0; done < count; done += 3) {
      uint32_t group = 0;
      for (int k = 0; k < 4; ++k) {
        const int digit = next_digit();
        // The text ended inside a group. Earlier groups have already been emitted, so the caller
        // must discard them.
        if (digit < 0) return false;
        group = group << 6 | static_cast<uint32_t>(digit);
      }
      // A count of 4 takes two groups, which yield 3 bytes and then 1.
      emit(group, std::min(3, count - done));
    }
  }
}

}  // namespace

bool TStringFormat_UU::IsValidInput(const char* value, int32_t length, bool for_decoding) const {
  if (!for_decoding) return true;
  // Both tests are needed: the walk skips foreign characters without complaint, and the table test
  // knows nothing of line structure.
  return AllIn(CharTable(), value, length) &&
         WalkUULines(CharTable(), value, length, [](uint32_t, int) {});
}

std::string TStringFormat_UU::DecodeText(const char* value, int32_t length) const {
  std::string bytes;
  const bool whole = WalkUULines(CharTable(), value, length, [&](uint32_t group, int n) {
    for (int k = 0; k < n; ++k) bytes += static_cast<char>(group >> (16 - 8 * k));
  });
  // Checked here as well, since DecodeText is public and can be called without IsValidInput.
  if (!whole) RaiseInvalidDecoding(*this);
  return bytes;
}

// registry ----------------------------------------------------------------

int32_t DefaultStringFormat() { return fmtMIME64; }

const TStringFormat* FindStringFormat(int32_t code) {
  // Resolved before the search, as no format can be registered under -1.
  if (code == fmtDEFAULT) code = DefaultStringFormat();
  Registry& registry = TheRegistry();
  // The returned pointer is used after the lock is released, so a replaced format must stay alive
  // too. FormatCode runs under this non-recursive mutex and must not call back into the registry.
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (const TStringFormat* format : registry.formats) {
    if (format->FormatCode() == code) return format;
  }
  return nullptr;
}

void RegisterStringFormats(std::initializer_list<const TStringFormat*> formats) {
  Registry& registry = TheRegistry();
  // One lock spans the list, so a lookup sees either none or all of these formats.
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (const TStringFormat* format : formats) RegisterLocked(registry, format);
}

std::string BytesToFormat(const void* value, int32_t length, int32_t code) {
  // Returns before the code is looked up, so an unknown code with length 0 raises nothing.
  if (value == nullptr || code == 0 || length == 0) return "";
  // A negative length needs zero-terminated input, and binary data holding zero bytes would be cut
  // short.
  if (length < 0) length = static_cast<int32_t>(std::strlen(static_cast<const char*>(value)));
  const TStringFormat& format = FormatOrRaise(code);
  // The built-in formats accept any bytes for encoding; this serves registered formats that may
  // refuse.
  if (!format.IsValidInput(static_cast<const char*>(value), length, false)) {
    throw EStringFormat("Input can not be convert to " + format.DisplayName() + " Format.");
  }
  return format.EncodeBytes(static_cast<const uint8_t*>(value), length);
}

std::string FormatToBytes(const void* value, int32_t length, int32_t code) {
  if (value == nullptr || code == 0 || length == 0) return "";
  if (length < 0) length = static_cast<int32_t>(std::strlen(static_cast<const char*>(value)));
  const TStringFormat& format = FormatOrRaise(code);
  const auto* text = static_cast<const char*>(value);
  // The hexadecimal and Base64 decoders skip characters they do not know, so this check is what
  // rejects hex text such as "1G".
  if (!format.IsValidInput(text, length, true)) RaiseInvalidDecoding(format);
  return format.DecodeText(text, length);
}

}  // namespace storage
