// Profile (INI) files: one value of one section, read or written per call.
//
// The file is read anew on every call, so a change made by hand or by
// another process between two calls is seen. Section and key names compare
// without regard to ASCII case and the first match wins. A value read is
// trimmed and loses one pair of surrounding double quotes. A write keeps
// every other line as it stands, creates the file, the section or the key
// when missing, and replaces the file in one rename, so a crash leaves either
// the old or the new file. LF and CRLF files are read; a write keeps CRLF
// when the file used it.
#pragma once

#include <string>

namespace base {

std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& fallback);
bool WriteProfileString(const std::string& file, const std::string& section,
                        const std::string& key, const std::string& value);

}  // namespace base
