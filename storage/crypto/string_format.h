// Text forms of binary data (digests, cipher output): copy, hexadecimal,
// Base64, UU and XX, found through a registry by their format codes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/base/exception.h"

namespace storage {

class EStringFormat : public base::Exception {
 public:
  using base::Exception::Exception;
};

// Format codes; -1 stands for DefaultStringFormat().
constexpr int32_t fmtDEFAULT = -1;
constexpr int32_t fmtCOPY = 1;
constexpr int32_t fmtHEX = 16;
constexpr int32_t fmtHEXL = 1016;
constexpr int32_t fmtMIME64 = 4196;
constexpr int32_t fmtUU = 21845;
constexpr int32_t fmtXX = 22616;

// A format is used as a class: one stateless instance of each.
class TStringFormat {
 public:
  virtual ~TStringFormat() = default;
  virtual std::string DecodeText(const char* value, int32_t length) const;
  virtual std::string EncodeBytes(const uint8_t* value, int32_t length) const;
  virtual std::string DisplayName() const { return "copy Input to Output"; }
  virtual int32_t FormatCode() const { return fmtCOPY; }
  virtual bool IsValidInput(const char* value, int32_t length, bool for_decoding) const;
};

class TStringFormat_HEX : public TStringFormat {
 public:
  std::string DecodeText(const char* value, int32_t length) const override;
  std::string EncodeBytes(const uint8_t* value, int32_t length) const override;
  std::string DisplayName() const override { return "Hexadecimal"; }
  int32_t FormatCode() const override { return fmtHEX; }
  bool IsValidInput(const char* value, int32_t length, bool for_decoding) const override;
  // The digits first (16 for HEX, 64 for MIME64), then the other accepted
  // characters.
  virtual std::string_view CharTable() const;
};

class TStringFormat_HEXL : public TStringFormat_HEX {
 public:
  std::string DisplayName() const override { return "Hexadecimal lowercase"; }
  int32_t FormatCode() const override { return fmtHEXL; }
  std::string_view CharTable() const override;
};

class TStringFormat_MIME64 : public TStringFormat_HEX {
 public:
  std::string DecodeText(const char* value, int32_t length) const override;
  std::string EncodeBytes(const uint8_t* value, int32_t length) const override;
  std::string DisplayName() const override { return "MIME Base 64"; }
  int32_t FormatCode() const override { return fmtMIME64; }
  std::string_view CharTable() const override;
};

class TStringFormat_UU : public TStringFormat {
 public:
  std::string DecodeText(const char* value, int32_t length) const override;
  std::string EncodeBytes(const uint8_t* value, int32_t length) const override;
  std::string DisplayName() const override { return "UU Coding"; }
  int32_t FormatCode() const override { return fmtUU; }
  bool IsValidInput(const char* value, int32_t length, bool for_decoding) const override;
  // The 64 digits first, then the characters that may stand between them.
  virtual std::string_view CharTable() const;
};

class TStringFormat_XX : public TStringFormat_UU {
 public:
  std::string DisplayName() const override { return "XX Coding"; }
  int32_t FormatCode() const override { return fmtXX; }
  std::string_view CharTable() const override;
};

// 4196 (Base64); never changed by the system.
int32_t DefaultStringFormat();

// The registered format with that code (-1: the default), or nullptr.
const TStringFormat* FindStringFormat(int32_t code);

// Registers each non-null format (which must live as long as the process);
// a code already present is replaced in its place, code -1 is skipped.
void RegisterStringFormats(std::initializer_list<const TStringFormat*> formats);

// Encodes `length` bytes (negative: up to the first zero byte). A null
// value, code 0 or length 0 give "". Raises EStringFormat for an unknown
// code or refused input.
std::string BytesToFormat(const void* value, int32_t length, int32_t code);
// Decodes text in the format; the same rules.
std::string FormatToBytes(const void* value, int32_t length, int32_t code);

inline std::string BytesToFormat(std::string_view bytes, int32_t code = fmtDEFAULT) {
  return BytesToFormat(bytes.data(), static_cast<int32_t>(bytes.size()), code);
}
inline std::string FormatToBytes(std::string_view text, int32_t code = fmtDEFAULT) {
  return FormatToBytes(text.data(), static_cast<int32_t>(text.size()), code);
}

}  // namespace storage
