// Where the programs find themselves and keep their writable files.
//
// The settings file and the program database live in the program folder
// when it is writable, otherwise in the per-user data folder
// ($XDG_DATA_HOME/tarvel, by default ~/.local/share/tarvel). Both programs
// decide it here.
#pragma once

#include <string>

namespace editor {

std::string AppPath();   // the program folder, ending with '/'
std::string UserDataHome();  // $XDG_DATA_HOME, else ~/.local/share
std::string DataDir();   // where writable files go, ending with '/'
// The executable's name with ".ini" in place of its extension, in DataDir:
// a copy running under another name uses another settings file.
std::string SettingsFile();

std::string ReadIniString(const std::string& section, const std::string& ident,
                          const std::string& fallback);
void WriteIniString(const std::string& section, const std::string& ident, const std::string& value);

// Whether the environment names a display (X11, Wayland or a Qt platform)
// for the program's windows: without one Qt would end the process.
bool DisplayNamed();

}  // namespace editor
