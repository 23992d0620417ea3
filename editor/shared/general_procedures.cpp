/*
 * Text, checksum, file-date and dialog-placement helpers that keep no state between calls. The
 * text routines build on one another: ReplaceAll walks a string with PosFrom, and
 * GetDelimitedField cleans its result with ReplaceAll. PosFrom and SubStr take positions from 1
 * and shift by one around the std::string calls, which leaves 0 free to mean "not found".
 * Positions below 1 are raised to 1, and positions behind the end give 0 or an empty string.
 */
#include "editor/shared/general_procedures.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/base/format.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace editor {

// Matches do not overlap, because the search resumes behind the whole match: "aa" stands once in
// "aaa" and twice in "aaaa".
int CountSubString(const std::string& s, const std::string& sub, bool ignore_case) {
  if (sub.empty()) return 0;
  const std::string text = ignore_case ? UpperStr(s) : s;
  const std::string what = ignore_case ? UpperStr(sub) : sub;
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++count;
  return count;
}

uint16_t StringCRC16(const std::string& s) {
  // A length that is a multiple of 256 leaves no bytes to read and gives 0; a string of 300 bytes
  // is judged by its first 44.
  const size_t n = s.size() % 256;
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(static_cast<unsigned char>(s[i]) << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

int PosFrom(int start, const std::string& s, const std::string& sub, bool ignore_case) {
  if (start < 1) start = 1;
  if (sub.empty() || start > static_cast<int>(s.size())) return 0;
  const std::string text = ignore_case ? base::UpperCase(s) : s;
  const std::string what = ignore_case ? base::UpperCase(sub) : sub;
  const size_t at = text.find(what, static_cast<size_t>(start - 1));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Drops n - 1 leading fields, then cuts at the next delimiter: for "a/b/c" and n = 2 the loop
// leaves "b/c" and the cut "b". A pass that finds no delimiter changes nothing, so n = 5 answers
// the last field, "c". An empty delimiter takes the whole text as the field.
std::string GetDelimitedField(const std::string& s, const std::string& delim, int n) {
  std::string field = s;
  if (!delim.empty()) {
    for (int i = 1; i < n; ++i) {
      const size_t at = field.find(delim);
      if (at != std::string::npos) field = field.substr(at + delim.size());
    }
    const size_t at = field.find(delim);
    if (at != std::string::npos) field = field.substr(0, at);
  }
  // Quotes and semicolons go from the whole field, not just its ends. This comes after the cut, so
  // a delimiter made of these characters still separates.
  for (const char* strip : {"\"", "'", ";"}) field = ReplaceAll(field, strip, "", false);
  return base::Trim(field);
}

// An empty old_text changes nothing, since PosFrom answers 0 for it. Text outside the matches
// keeps its letter case even when case is ignored.
std::string ReplaceAll(const std::string& s, const std::string& old_text,
                       const std::string& new_text, bool ignore_case) {
  std::string out = s;
  int p = PosFrom(1, out, old_text, ignore_case);
  while (p > 0) {
    out = out.substr(0, static_cast<size_t>(p - 1)) + new_text +
          out.substr(static_cast<size_t>(p - 1) + old_text.size());
    // The search goes on behind the inserted text, so a new_text that contains old_text cannot
    // loop: "a" to "aa" turns "aba" into "aabaa".
    const int next = p + static_cast<int>(new_text.size());
    if (next > static_cast<int>(out.size())) break;
    p = PosFrom(next, out, old_text, ignore_case);
  }
  return out;
}

std::string SubStr(const std::string& s, int index, int count, bool upper_case_first) {
  if (index < 1) index = 1;
  if (index > static_cast<int>(s.size()) || count < 1) return "";
  const std::string text = upper_case_first ? UpperStr(s) : s;
  return text.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

std::string Spaces(int n) { return n < 1 ? std::string() : std::string(static_cast<size_t>(n), ' '); }

std::string UpperStr(const std::string& s) { return base::UpperCase(s); }

// Judges by the name alone, without opening the file. A dot in a folder name does not count:
// "a.png/readme" is no image, "b.old.PNG" is one.
bool IsImageFile(const std::string& file_name) {
  // The extension stands after the last folder separator.
  const size_t sep = file_name.find_last_of("/\\:");
  const std::string name = sep == std::string::npos ? file_name : file_name.substr(sep + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = base::LowerCase(name.substr(dot));
  for (const char* known : {".bmp", ".png", ".jpeg", ".jpg", ".afi", ".vst", ".tga", ".dcx", ".pcc",
                            ".pcx", ".tiff", ".tif"})
    if (ext == known) return true;
  return false;
}

void SetFileDateTime(const std::string& file_name, base::TDateTime value) {
  const uint32_t dos = base::DateTimeToFileDate(value);
  if (dos == 0) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(base::DateTimeToUnix(base::FileDateToDateTime(dos)));
  times[1].tv_nsec = 0;
  utimensat(AT_FDCWD, file_name.c_str(), times, 0);
}

bool GetFileDateTime(const std::string& file_name, base::TDateTime& value, int64_t& size) {
  struct stat st;
  if (stat(file_name.c_str(), &st) != 0) return false;
  // Whole seconds: the value is stored in milliseconds and compared later.
  value = base::UnixToDateTime(static_cast<int64_t>(st.st_mtime));
  size = static_cast<int64_t>(st.st_size);
  return true;
}

std::string FileSizeText(int64_t size) {
  // Divides by 1000, not 1024: 1234567 bytes give 1234.57.
  return base::FormatFloat2(static_cast<double>(static_cast<uint32_t>(size)) / 1000.0);
}

void CenterRectOver(FormRect& form, const FormRect& over, int screen_width, int screen_height) {
  int top = over.top + over.height / 2 - form.height / 2;
  // The fallback of 200 is itself tested against the screen in the next line: a form 600 high on a
  // screen of 768 may start at 168 at most, so it ends at 100. The left edge follows the same
  // rule.
  if (top < 1) top = 200;
  if (top > screen_height - form.height) top = 100;
  int left = over.left + over.width / 2 - form.width / 2;
  if (left < 1) left = 200;
  if (left > screen_width - form.width) left = 100;
  form.top = top;
  form.left = left;
}

}  // namespace editor
