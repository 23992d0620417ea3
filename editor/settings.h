// The editor's settings file: the main window's placement (MAINF) and the
// thumbnail settings (THUMBS), read at start-up and written back.
//
// Every value is text. A whole number that does not convert keeps the key's
// default, so a damaged value never ends the program or hides the options
// dialog; the other keys are read as usual. Flags are "T" for yes, window
// states "1" for maximised.
#pragma once

#include <string>
#include <utility>

namespace editor {

struct TWindowPlacement {
  int Left = 10;
  int Top = 10;
  int Width = 0;   // screen width - 10 when not stored
  int Height = 0;  // screen height - 10 when not stored
  bool Maximized = true;
};

struct TThumbSettings {
  int ThumbWidth = 80;
  int ThumbHeight = 80;
  int DisplayCountWidth = 0;  // 0: computed from the screen
  int DisplayCountHeight = 0;
  int ThumbSortOrder = 0;   // 0 caption, 1 file name, 2 date
  int ThumbViewOption = 0;  // 0 caption, 1 file name, 2 date
  int TabStyle = 1;         // 0 tabs, 1 buttons, 2 flat buttons
  std::string Wallpaper;    // program folder + "greenwallpaper.bmp" when not stored
};

class TSettingsFile {
 public:
  // file: the INI file; program_folder ends with '/'.
  TSettingsFile(std::string file, std::string program_folder)
      : file_(std::move(file)), program_folder_(std::move(program_folder)) {}

  const std::string& FileName() const { return file_; }
  const std::string& ProgramFolder() const { return program_folder_; }
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) const;
  void Write(const std::string& section, const std::string& key, const std::string& value) const;
  // The key as a whole number; the default when it is missing or does not convert.
  int ReadInt(const std::string& section, const std::string& key, int fallback) const;

  TWindowPlacement ReadPlacement(int screen_width, int screen_height) const;
  // Maximised: only Windowstate "1"; normal: "0" and the four values;
  // minimised: nothing.
  void WritePlacement(const TWindowPlacement& p, bool minimized) const;
  TThumbSettings ReadThumbs() const;
  void WriteThumbs(const TThumbSettings& s) const;

 private:
  std::string file_;
  std::string program_folder_;
};

}  // namespace editor
