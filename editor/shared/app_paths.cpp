/*
 * Chooses the folder for writable files and builds the settings path on it. Nothing is remembered
 * between calls: the INI routines go through SettingsFile and DataDir each time, so the
 * environment and the folder's permissions are looked at anew.
 */
#include "editor/shared/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/base/fs.h"
#include "platform/base/ini.h"

namespace editor {

std::string AppPath() { return base::IncludeTrailingSlash(base::ProgramFolder()); }

std::string UserDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as it would depend on the current folder.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  std::string dir = home && home[0] ? home : "";
  if (dir.empty()) {
    // The account's home folder stands in when HOME is unset or empty.
    if (const passwd* pw = getpwuid(getuid())) dir = pw->pw_dir;
  }
  return dir + "/.local/share";
}

std::string DataDir() {
  const std::string program = AppPath();
  if (access(program.c_str(), W_OK) == 0) return program;
  const std::string user = UserDataHome() + "/tarvel/";
  base::ForceDirectories(user);
  return user;
}

std::string SettingsFile() {
  return DataDir() + base::ChangeFileExt(base::ExtractFileName(base::ProgramPath()), ".ini");
}

std::string ReadIniString(const std::string& section, const std::string& ident,
                          const std::string& fallback) {
  return base::ReadProfileString(SettingsFile(), section, ident, fallback);
}

void WriteIniString(const std::string& section, const std::string& ident, const std::string& value) {
  base::WriteProfileString(SettingsFile(), section, ident, value);
}

bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    // A variable that is set but empty does not count.
    const char* value = std::getenv(name);
    if (value && value[0]) return true;
  }
  return false;
}

}  // namespace editor
