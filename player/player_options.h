// The player's options: one short text kept in the section "XSL" of the
// player's own executable.
//
//   field  meaning                          written as      read as
//   1      sort order (0 caption, 1 file    decimal         a whole number,
//          name, 2 date, other: as stored)                  else 0
//   2      advice panel on Space            "T" / "F"       on only for "T"
//   3      caption bar                      "T" / "F"       on only for "T"
//   4      seconds per picture              decimal         a whole number,
//                                                           else 5
// Each field is followed by "/" and read by GetDelimitedField (quotes and
// ";" removed, blanks trimmed), each in its own guard, so one bad field
// leaves the others alone. A missing, unreadable or blank section means the
// default text "0/T/T/6/".
//
// Saving removes the first "XSL" section, appends the new one at the end of
// the executable image and replaces the executable through the
// replace-and-restart protocol (exe_mod.h): the program ends and starts
// again with the new options.
#pragma once

#include <string>

namespace player {

inline constexpr const char* kOptionsSection = "XSL";
inline constexpr const char* kDefaultPlayerOptions = "0/T/T/6/";

struct TPlayerOptions {
  int SortOrder = 0;
  bool ShowAdvice = true;
  bool ShowCaption = true;
  int SlideSeconds = 6;
};

TPlayerOptions ParsePlayerOptions(const std::string& text);
// sort_order -1 stands for no sort entry chosen.
std::string FormatPlayerOptions(const TPlayerOptions& options);

// The section's text, the default when it is absent, blank or unreadable.
std::string ReadPlayerOptions();
// Replaces the executable with the new section and asks the program to end
// for its restart; raises, with the executable unchanged, when it cannot.
void SavePlayerOptions(const std::string& text);

}  // namespace player
