// The small stateless routines the editor's forms share; the player links
// GetDelimitedField, PosFrom, Spaces and ReplaceAll with the same behaviour.
//
// Positions are 1-based and lengths count bytes. Two upper-case rules are in
// use: the locale's (UpperStr, also used by CountSubString and SubStr) and
// the plain one (only a-z; PosFrom, ReplaceAll, IsImageFile). Strings are
// UTF-8, so the locale's rule here changes ASCII letters only and never
// splits a character.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/datetime.h"

namespace editor {

int CountSubString(const std::string& s, const std::string& sub, bool ignore_case);
// CRC-16/XMODEM over the first (length % 256) bytes only. That rule is part
// of the stored data: the CRC column of every album picture holds it, and
// the duplicate check compares against it.
uint16_t StringCRC16(const std::string& s);
int PosFrom(int start, const std::string& s, const std::string& sub, bool ignore_case);
std::string GetDelimitedField(const std::string& s, const std::string& delim, int n);
std::string ReplaceAll(const std::string& s, const std::string& old_text,
                       const std::string& new_text, bool ignore_case);
std::string SubStr(const std::string& s, int index, int count, bool upper_case_first);
std::string Spaces(int n);
std::string UpperStr(const std::string& s);
bool IsImageFile(const std::string& file_name);

// Sets the file's modification time (access time untouched) to a local
// date-time, in the DOS form's 2-second steps; dates outside 1980-2107 and
// every failure leave the file as it is.
void SetFileDateTime(const std::string& file_name, base::TDateTime value);
// The last-write time (local) and the size of a file or folder; false when
// it cannot be found. On Linux it also stands for the creation time, which
// cannot be set.
bool GetFileDateTime(const std::string& file_name, base::TDateTime& value, int64_t& size);
// The size text of a picture: the low 32 bits of the byte count, unsigned,
// in thousands with two decimals ("%0.2f", the locale's separator).
std::string FileSizeText(int64_t size);

// Where a dialog goes over another window: the pure placement rule.
struct FormRect {
  int left = 0, top = 0, width = 0, height = 0;
};
void CenterRectOver(FormRect& form, const FormRect& over, int screen_width, int screen_height);

}  // namespace editor
