// Named sections inside the program's own executable, and the replacement
// of the running executable by an edited copy of itself.
//
// A section is appended after the program image (and, in a stand-alone
// slide show, after the album container); all bytes are raw:
//
//   part          bytes              content
//   start marker  4 + len(NAME) + 1  "SO!#", NAME, one byte 0xB6
//   data          any                the section's data
//   end marker    4 + len(NAME)      "EO!#", NAME
//
// NAME is upper-cased (a-z only) whenever a marker is built, so names
// compare without regard to ASCII case. Markers are found by a plain search
// over the whole file, first occurrence first; that is why the marker texts
// never stand in a program image: they are built at run time from the
// lower-case prefixes.
//
// The copy of the executable that the operations edit (ExeImage) goes from
// empty to loaded on the first operation that needs it and stays loaded.
// Nothing reaches the file on disk except through CommitAndRestart:
//
//   1. the edited image is written to a temporary file created exclusively
//      in the program folder, with the executable's mode bits (at least
//      u+x), and flushed to disk;
//   2. that file is renamed over the executable (the running process keeps
//      its old file); any failure before this point removes the temporary
//      file and raises, the program running on unchanged;
//   3. the program ends in the ordinary way, and the last step of main,
//      ExecPendingRestart, executes the new program without arguments.
// Nothing is deleted before its replacement is complete.
#pragma once

#include <functional>
#include <string>

namespace editor {

std::string SectionStartMarker(const std::string& name);
std::string SectionEndMarker(const std::string& name);

// The process's copy of its executable (loaded on first use).
std::string& ExeImage();
bool ExeImageLoaded();
void LoadExeImage();
// The file that stands for "the executable"; tests point it elsewhere.
void SetExecutablePath(const std::string& path);
std::string ExecutablePath();

std::string LoadFileToString(const std::string& file_name);
// Writes data (nothing for empty data) as a program file: a relative name
// lands in the program folder; the file gets execute bits.
void WriteImageFile(const std::string& data, const std::string& file_name);

// Leaves `data` unchanged when the section does not exist.
void GetSection(const std::string& name, std::string& data);
void DeleteSectionFrom(const std::string& name, std::string& image);
void DeleteSection(const std::string& name);
void AppendSectionTo(const std::string& name, const std::string& data, std::string& image);
void AppendSection(const std::string& name, const std::string& data);
void AppendFileAsSection(const std::string& name, const std::string& file_name);
void ExtractSectionToFile(const std::string& name, const std::string& file_name);
void SaveExeImage(const std::string& file_name);

// Replaces the executable by ExeImage (steps 1 and 2 above) and asks the
// program to end through OnEndProgram. Does nothing when the image was never
// loaded. Raises, with the executable unchanged, when it cannot be replaced.
void CommitAndRestart();
// Set by the application: ends the program the ordinary way.
extern std::function<void()> OnEndProgram;
bool RestartPending();
// At the very end of main: executes the replaced program when a restart is
// pending (does not return then). Answers false when exec failed.
bool ExecPendingRestart();

// Replaces `target` by `data` through a temporary file in its folder and a
// rename, keeping target's mode bits plus u+x. Raises on failure.
void ReplaceFileAtomically(const std::string& target, const std::string& data);

// Whether the running executable can be replaced: the file is writable (or
// could be made so) and its folder takes new files.
bool ProgramFileWritable();

// The start-up steps every run of either program performs before any window
// exists:
//   1. the current folder becomes the program folder;
//   2. a read-only executable is made writable (u+w) when we own it; when it
//      stays unreplaceable and hand_over_when_read_only is set, the program
//      hands over to its copy in the per-user folder
//      (<data home>/tarvel/run/<name>/<name>, refreshed when it differs);
//   3. the argument "deltemp" removes a leftover temp0a0.exe of the program
//      folder and start-up goes on;
//   4. a program running as temp0a0.exe (any case) replaces the plain file
//      name of an existing regular file of its own folder given as its first
//      argument by its own image, starts it with "deltemp", and ends; with
//      any other argument it ends without doing anything.
enum class StartupResult { Continue, EndNow };
struct StartupOptions {
  bool hand_over_when_read_only = false;
};
StartupResult RunStartupSteps(int argc, char** argv, const StartupOptions& options);

}  // namespace editor
