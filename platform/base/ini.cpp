/*
 * Reads and changes single values of INI files by loading the whole file into lines, finding the
 * section's range of lines and searching the keys inside it. Reading and writing share Load,
 * FindSection and KeyOf, so both settle on the same line for a given name. A write edits the line
 * list and passes it to Save, which rebuilds the text and hands it to ReplaceFileAtomically.
 */
#include "platform/base/ini.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace base {

namespace {

struct IniText {
  std::vector<std::string> lines;
  bool crlf = false;
};

// A file that cannot be opened gives no lines, which readers treat as a missing section. One CRLF
// line is enough to set crlf for the whole text.
IniText Load(const std::string& file) {
  IniText text;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      text.crlf = true;
    }
    text.lines.push_back(line);
  }
  return text;
}

// "[name]" with blanks around it; answers the name or nothing.
bool SectionName(const std::string& line, std::string& name) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  name = Trim(t.substr(1, t.size() - 2));
  return true;
}

// Splits at the first '=', so a value may contain more of them. The value keeps its blanks for the
// caller to trim. A line whose key part starts with ';' is a comment and is refused.
bool KeyOf(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = line.substr(eq + 1);
  return !key.empty() && key[0] != ';';
}

// Index range [begin, end) of the body of the first section of that name, or
// begin = npos.
void FindSection(const IniText& text, const std::string& section, size_t& begin, size_t& end) {
  begin = end = std::string::npos;
  std::string name;
  for (size_t i = 0; i < text.lines.size(); ++i) {
    if (!SectionName(text.lines[i], name)) continue;
    // Once the section is found, the next header of whatever name ends it. For "[a]", "x=1", "[b]"
    // section a gives begin 1 and end 2; an empty body gives begin == end.
    if (begin != std::string::npos) {
      end = i;
      return;
    }
    if (SameText(name, section)) begin = i + 1;
  }
  if (begin != std::string::npos) end = text.lines.size();
}

bool Save(const std::string& file, const IniText& text) {
  std::string data;
  for (const auto& line : text.lines) data += line + (text.crlf ? "\r\n" : "\n");
  struct stat st {};
  // An existing file keeps its permission bits; a new one gets 0644.
  return ReplaceFileAtomically(file, data, ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
}

}  // namespace

std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& fallback) {
  const IniText text = Load(file);
  size_t begin, end;
  FindSection(text, section, begin, end);
  if (begin == std::string::npos) return fallback;
  std::string k, v;
  for (size_t i = begin; i < end; ++i) {
    if (!KeyOf(text.lines[i], k, v) || !SameText(k, key)) continue;
    v = Trim(v);
    // Trimming comes first, so blanks inside the quotes survive. The size test keeps a lone quote
    // from counting as a pair. A key with an empty value gives "", not the fallback.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
  }
  return fallback;
}

bool WriteProfileString(const std::string& file, const std::string& section,
                        const std::string& key, const std::string& value) {
  IniText text = Load(file);
  size_t begin, end;
  FindSection(text, section, begin, end);
  const std::string entry = key + "=" + value;
  if (begin == std::string::npos) {
    // Sets a new section off from the text above by one blank line, unless one is there already.
    if (!text.lines.empty() && !Trim(text.lines.back()).empty()) text.lines.push_back("");
    text.lines.push_back("[" + section + "]");
    text.lines.push_back(entry);
    return Save(file, text);
  }
  std::string k, v;
  for (size_t i = begin; i < end; ++i) {
    if (KeyOf(text.lines[i], k, v) && SameText(k, key)) {
      text.lines[i] = entry;
      return Save(file, text);
    }
  }
  // A new key goes after the section's last non-blank line.
  size_t at = end;
  while (at > begin && Trim(text.lines[at - 1]).empty()) --at;
  // Blank lines before the next header stay below the new key; in an empty section it lands right
  // under the header.
  text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
  return Save(file, text);
}

}  // namespace base
