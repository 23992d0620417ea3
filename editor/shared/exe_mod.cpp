/*
 * Keeps a copy of the program file in memory, edits named data sections in it, and puts the result
 * in place of the file on disk. RunStartupSteps comes first and may end the process in favour of
 * another copy. The section routines load the shared image on first use, and their changes stay in
 * memory until SaveExeImage or CommitAndRestart writes them. CommitAndRestart only notes the
 * restart and asks the program to end; ExecPendingRestart, called after that, starts the new file.
 * The shared state has no lock, so these calls belong on one thread.
 */
#include "editor/shared/exe_mod.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "editor/shared/app_paths.h"
#include "platform/base/datetime.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/process.h"
#include "platform/base/stream.h"
#include "platform/base/strings.h"

namespace editor {

std::function<void()> OnEndProgram;

namespace {

std::string image;
bool image_loaded = false;
std::string executable_override;
bool restart_pending = false;
// Read before the file is replaced: afterwards /proc/self/exe names the
// old, deleted file.
std::string restart_path;

// Built byte by byte from volatile storage so that the upper-case marker
// text is never a constant the compiler could place in the program image.
std::string MarkerPrefix(bool start) {
  static volatile const char kStart[] = "so!#";
  static volatile const char kEnd[] = "eo!#";
  std::string prefix;
  for (int i = 0; i < 4; ++i) prefix += base::UpperCaseChar(start ? kStart[i] : kEnd[i]);
  return prefix;
}

// A relative name is placed beside the executable, whatever the current folder is.
std::string ResolveInProgramFolder(const std::string& file_name) {
  return !file_name.empty() && file_name[0] == '/' ? file_name
                                                   : base::IncludeTrailingSlash(base::ExtractFileDir(ExecutablePath())) + file_name;
}

bool IsTempHelperName(const std::string& name) { return base::UpperCase(name) == "TEMP0A0.EXE"; }

// A plain name of an existing regular file in the given folder.
bool IsPlainFileOf(const std::string& folder, const std::string& name) {
  // Refusing '/' and the dot names keeps the result inside the folder, and lstat does not follow
  // links, so a symbolic link is refused too.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  struct stat st {};
  return lstat((base::IncludeTrailingSlash(folder) + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Tries every 10 ms for at most about 5 seconds, because the file may belong to a helper that is
// still ending. Running out of time is not reported.
void DeleteWithBoundedWait(const std::string& path) {
  const uint64_t until = base::GetTickCount64() + 5000;
  while (base::FileExists(path) && !base::DeleteFile(path) && base::GetTickCount64() < until) {
    chmod(path.c_str(), 0700);
    usleep(10 * 1000);
  }
}

}  // namespace

// The closing \xB6 ends the name, so a search for section "ALB" does not stop at the start of
// "ALBUM". Names are upper-cased and thus match in any letter case.
std::string SectionStartMarker(const std::string& name) {
  return MarkerPrefix(true) + base::UpperCase(name) + '\xB6';
}

std::string SectionEndMarker(const std::string& name) { return MarkerPrefix(false) + base::UpperCase(name); }

// Forgets the loaded image along with any unsaved edits; the next section call reads the new path.
void SetExecutablePath(const std::string& path) {
  executable_override = path;
  image.clear();
  image_loaded = false;
}

std::string ExecutablePath() { return executable_override.empty() ? base::ProgramPath() : executable_override; }

std::string& ExeImage() { return image; }
bool ExeImageLoaded() { return image_loaded; }

// Reads the file even when an image is loaded, which discards unsaved edits; EnsureImage is the
// variant that keeps them.
void LoadExeImage() {
  image = LoadFileToString(ExecutablePath());
  image_loaded = true;
}

namespace {
void EnsureImage() {
  if (!image_loaded) LoadExeImage();
}
}  // namespace

std::string LoadFileToString(const std::string& file_name) {
  base::TFileStream file(file_name, base::fmOpenRead | base::fmShareDenyNone);
  std::string data(static_cast<size_t>(file.Size()), '\0');
  file.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
  return data;
}

void WriteImageFile(const std::string& data, const std::string& file_name) {
  // Empty data leaves an existing file as it was instead of truncating it.
  if (data.empty()) return;
  const std::string path = ResolveInProgramFolder(file_name);
  {
    base::TFileStream file(path, base::fmCreate);
    file.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  }
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
  // file gets mode 0755, which lets a saved program image run.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(path.c_str(), 0777 & ~mask);
}

// Without a start marker, data keeps what the caller had in it; with a start but no end marker it
// becomes empty. The first section of the name wins.
void GetSection(const std::string& name, std::string& data) {
  EnsureImage();
  const std::string start = SectionStartMarker(name);
  const size_t at = image.find(start);
  if (at == std::string::npos) return;
  const size_t from = at + start.size();
  const size_t end = image.find(SectionEndMarker(name), from);
  data = end == std::string::npos ? std::string() : image.substr(from, end - from);
}

// Removes the markers together with the content, and changes nothing unless both are found with
// the end after the start.
void DeleteSectionFrom(const std::string& name, std::string& target) {
  const size_t at = target.find(SectionStartMarker(name));
  const std::string end_marker = SectionEndMarker(name);
  const size_t end = target.find(end_marker);
  if (at == std::string::npos || end == std::string::npos || end < at) return;
  target.erase(at, end + end_marker.size() - at);
}

void DeleteSection(const std::string& name) {
  EnsureImage();
  DeleteSectionFrom(name, image);
}

// An older section of the same name is not replaced, and GetSection would still return that one,
// so delete it first when updating.
void AppendSectionTo(const std::string& name, const std::string& data, std::string& target) {
  if (name.empty()) return;
  target += SectionStartMarker(name) + data + SectionEndMarker(name);
}

void AppendSection(const std::string& name, const std::string& data) {
  if (name.empty()) return;
  EnsureImage();
  AppendSectionTo(name, data, image);
}

void AppendFileAsSection(const std::string& name, const std::string& file_name) {
  if (name.empty()) return;
  // Read before the image is touched, so an unreadable file raises with the image unchanged.
  const std::string data = LoadFileToString(file_name);
  EnsureImage();
  AppendSectionTo(name, data, image);
}

void ExtractSectionToFile(const std::string& name, const std::string& file_name) {
  std::string data;
  GetSection(name, data);
  // A missing section and an empty one both write no file.
  if (!data.empty()) WriteImageFile(data, file_name);
}

void SaveExeImage(const std::string& file_name) {
  EnsureImage();
  WriteImageFile(image, file_name);
}

void ReplaceFileAtomically(const std::string& target, const std::string& data) {
  struct stat st {};
  // An existing file keeps its permission bits, a new one gets 0755, and the owner's execute bit
  // is added in both cases: 0644 becomes 0744.
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
  std::string error;
  if (!base::ReplaceFileAtomically(target, data, mode | S_IXUSR, &error))
    throw base::Exception("Cannot replace the program file \"" + target + "\": " + error);
}

void CommitAndRestart() {
  if (!image_loaded || image.empty()) return;
  const std::string exe = ExecutablePath();
  // A program file its owner made read-only stays as it is, even where the
  // folder would let a rename replace it.
  if (!ProgramFileWritable()) throw base::Exception("The program file \"" + exe + "\" is not writable.");
  ReplaceFileAtomically(exe, image);
  // Set only once the replacement has succeeded; an exception above leaves no restart pending and
  // the program running.
  restart_path = exe;
  restart_pending = true;
  if (OnEndProgram) OnEndProgram();
}

bool RestartPending() { return restart_pending; }

// On success execv does not return, so true means that no restart was pending and false that it
// failed.
bool ExecPendingRestart() {
  if (!restart_pending) return true;
  std::string program = restart_path;
  char* argv[] = {program.data(), nullptr};
  execv(program.c_str(), argv);
  std::cerr << "Cannot restart " << program << ": " << std::strerror(errno) << "\n";
  return false;
}

// The folder counts as well, because the replacement renames a new file into it.
bool ProgramFileWritable() {
  const std::string exe = ExecutablePath();
  return access(exe.c_str(), W_OK) == 0 && access(base::ExtractFileDir(exe).c_str(), W_OK) == 0;
}

namespace {

// Hands over to the per-user copy; false when that could not be done.
bool HandOverToUserCopy(const std::string& exe) {
  const std::string name = base::ExtractFileName(exe);
  // Each program name has its own folder: "show" goes to tarvel/run/show/show under the user's
  // data folder.
  const std::string folder = UserDataHome() + "/tarvel/run/" + name;
  const std::string copy = folder + "/" + name;
  try {
    EnsureImage();
    // A copy left by another show of the same name may hold another album.
    if (!base::FileExists(copy) || LoadFileToString(copy) != image) {
      if (!base::ForceDirectories(folder)) return false;
      ReplaceFileAtomically(copy, image);
      chmod(copy.c_str(), 0755);
    }
  } catch (const base::Exception& e) {
    std::cerr << e.Message() << "\n";
    return false;
  }
  std::string error;
  if (!base::StartProgram(copy, {}, &error)) {
    std::cerr << "Cannot start " << copy << ": " << error << "\n";
    return false;
  }
  return true;
}

void ReplaceTargetAsHelper(const std::string& folder, const std::string& target_name) {
  if (!IsPlainFileOf(folder, target_name)) return;
  const std::string target = base::IncludeTrailingSlash(folder) + target_name;
  // The helper must not overwrite and start itself.
  if (base::SameFile(target, ExecutablePath())) return;
  try {
    EnsureImage();
    ReplaceFileAtomically(target, image);
  } catch (const base::Exception& e) {
    std::cerr << e.Message() << "\n";
    return;
  }
  // The argument tells the restarted target to delete this helper during its own start-up steps.
  base::StartProgram(target, {"deltemp"});
}

}  // namespace

StartupResult RunStartupSteps(int argc, char** argv, const StartupOptions& options) {
  const std::string exe = ExecutablePath();
  const std::string folder = base::ExtractFileDir(exe);
  if (!folder.empty() && chdir(folder.c_str()) != 0) {
    // A folder we cannot enter still leaves every path absolute.
  }
  if (access(exe.c_str(), W_OK) != 0) {
    struct stat st {};
    // Only the owner may change the mode, so the write bit is tried only then: 0555 becomes 0755.
    if (::stat(exe.c_str(), &st) == 0 && st.st_uid == geteuid()) chmod(exe.c_str(), (st.st_mode & 07777) | S_IWUSR);
  }
  // If the hand-over fails, start-up goes on in the read-only program.
  if (!ProgramFileWritable() && options.hand_over_when_read_only && HandOverToUserCopy(exe))
    return StartupResult::EndNow;
  if (argc > 1 && std::string(argv[1]) == "deltemp")
    DeleteWithBoundedWait(base::IncludeTrailingSlash(folder) + "temp0a0.exe");
  // Under the helper's name the process does its replacement at most and then ends, even without a
  // target argument.
  if (IsTempHelperName(base::ExtractFileName(exe))) {
    if (argc > 1) {
      std::string target = argv[1];
      // Older callers passed the name in double quotes.
      if (target.size() >= 2 && target.front() == '"' && target.back() == '"')
        target = target.substr(1, target.size() - 2);
      ReplaceTargetAsHelper(folder, target);
    }
    return StartupResult::EndNow;
  }
  return StartupResult::Continue;
}

}  // namespace editor
