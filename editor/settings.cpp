/*
 * Maps the window placement and the thumbnail settings to text keys of one INI file. The object
 * holds only the two paths and caches no value, so each call goes through Read or Write to the
 * file. The paired read and write methods must keep the same section and key names, or a saved
 * value is not found again.
 */
#include "editor/settings.h"

#include "platform/base/ini.h"
#include "platform/base/strings.h"

namespace editor {

std::string TSettingsFile::Read(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
  return base::ReadProfileString(file_, section, key, fallback);
}

void TSettingsFile::Write(const std::string& section, const std::string& key,
                          const std::string& value) const {
  base::WriteProfileString(file_, section, key, value);
}

// An empty text counts as missing, and a text such as "abc" makes StrToInt raise, which also
// yields the fallback.
int TSettingsFile::ReadInt(const std::string& section, const std::string& key, int fallback) const {
  const std::string text = Read(section, key, "");
  if (text.empty()) return fallback;
  try {
    return base::StrToInt(text);
  } catch (...) {
    return fallback;
  }
}

TWindowPlacement TSettingsFile::ReadPlacement(int screen_width, int screen_height) const {
  TWindowPlacement p;
  // On a 1920 x 1080 screen an empty file gives a 1910 x 1070 window at 10, 10.
  p.Left = ReadInt("MAINF", "Left", 10);
  p.Top = ReadInt("MAINF", "Top", 10);
  p.Height = ReadInt("MAINF", "Height", screen_height - 10);
  p.Width = ReadInt("MAINF", "Width", screen_width - 10);
  // Without the key the window starts maximised; any stored text other than "1" means normal.
  p.Maximized = Read("MAINF", "Windowstate", "1") == "1";
  return p;
}

void TSettingsFile::WritePlacement(const TWindowPlacement& p, bool minimized) const {
  if (minimized) return;
  // The four numbers are left alone here, so the last normal position and size survive a maximised
  // session.
  if (p.Maximized) {
    Write("MAINF", "Windowstate", "1");
    return;
  }
  Write("MAINF", "Windowstate", "0");
  Write("MAINF", "Left", base::IntToStr(p.Left));
  Write("MAINF", "Top", base::IntToStr(p.Top));
  Write("MAINF", "Height", base::IntToStr(p.Height));
  Write("MAINF", "Width", base::IntToStr(p.Width));
}

TThumbSettings TSettingsFile::ReadThumbs() const {
  TThumbSettings s;
  // The struct's initial values serve as the fallbacks. ReadInt accepts 0 and -5 because they
  // convert, hence the separate lower limit.
  s.ThumbWidth = ReadInt("THUMBS", "Width", s.ThumbWidth);
  s.ThumbHeight = ReadInt("THUMBS", "Height", s.ThumbHeight);
  // A thumbnail needs at least one pixel each way.
  if (s.ThumbWidth < 1) s.ThumbWidth = 80;
  if (s.ThumbHeight < 1) s.ThumbHeight = 80;
  s.DisplayCountWidth = ReadInt("THUMBS", "DisplayCountWidth", s.DisplayCountWidth);
  s.DisplayCountHeight = ReadInt("THUMBS", "DisplayCountHeight", s.DisplayCountHeight);
  s.ThumbSortOrder = ReadInt("THUMBS", "ThumbSortOrder", s.ThumbSortOrder);
  s.ThumbViewOption = ReadInt("THUMBS", "ThumbViewOption", s.ThumbViewOption);
  s.TabStyle = ReadInt("THUMBS", "TabStyle", s.TabStyle);
  s.Wallpaper = Read("THUMBS", "Wallpaper", program_folder_ + "greenwallpaper.bmp");
  return s;
}

// Values are written as given; the lower limit on the thumbnail size is applied on reading.
void TSettingsFile::WriteThumbs(const TThumbSettings& s) const {
  Write("THUMBS", "Width", base::IntToStr(s.ThumbWidth));
  Write("THUMBS", "Height", base::IntToStr(s.ThumbHeight));
  Write("THUMBS", "DisplayCountWidth", base::IntToStr(s.DisplayCountWidth));
  Write("THUMBS", "DisplayCountHeight", base::IntToStr(s.DisplayCountHeight));
  Write("THUMBS", "ThumbSortOrder", base::IntToStr(s.ThumbSortOrder));
  Write("THUMBS", "ThumbViewOption", base::IntToStr(s.ThumbViewOption));
  Write("THUMBS", "TabStyle", base::IntToStr(s.TabStyle));
  Write("THUMBS", "Wallpaper", s.Wallpaper);
}

}  // namespace editor
