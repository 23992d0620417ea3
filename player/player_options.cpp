/*
 * Turns the options into their short text and back, and reads or replaces that text in the
 * executable's section. Reading falls back to defaults instead of raising, while saving lets
 * errors through to the caller.
 */
#include "player/player_options.h"

#include "editor/shared/exe_mod.h"
#include "editor/shared/general_procedures.h"
#include "platform/base/strings.h"

namespace player {

namespace {

// Fields count from 1.
std::string Field(const std::string& text, int n) {
  return editor::GetDelimitedField(text, "/", n);
}

}  // namespace

TPlayerOptions ParsePlayerOptions(const std::string& text) {
  TPlayerOptions o;
  try {
    o.SortOrder = base::StrToInt(Field(text, 1));
  } catch (...) {
    o.SortOrder = 0;
  }
  o.ShowAdvice = Field(text, 2) == "T";
  o.ShowCaption = Field(text, 3) == "T";
  try {
    o.SlideSeconds = base::StrToInt(Field(text, 4));
  } catch (...) {
    o.SlideSeconds = 5;
  }
  return o;
}

// Sort order 2 with advice on, caption off and 8 seconds gives "2/T/F/8/".
std::string FormatPlayerOptions(const TPlayerOptions& o) {
  return base::IntToStr(o.SortOrder) + "/" + (o.ShowAdvice ? "T/" : "F/") +
         (o.ShowCaption ? "T/" : "F/") + base::IntToStr(o.SlideSeconds) + "/";
}

std::string ReadPlayerOptions() {
  std::string text;
  try {
    editor::GetSection(kOptionsSection, text);
  } catch (...) {
    // Drops anything a failed read may have left, so that the test below picks the default text.
    text.clear();
  }
  return base::Trim(text).empty() ? kDefaultPlayerOptions : text;
}

void SavePlayerOptions(const std::string& text) {
  editor::DeleteSection(kOptionsSection);
  editor::AppendSection(kOptionsSection, text);
  editor::CommitAndRestart();
}

}  // namespace player
