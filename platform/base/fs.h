// File-system helpers with Linux semantics: names are case-sensitive, the
// identity of a file is its (device, inode), and a rename never replaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace base {

bool FileExists(const std::string& path);       // exists and is not a folder
bool DirectoryExists(const std::string& path);
bool DeleteFile(const std::string& path);
bool CreateDir(const std::string& path);
bool ForceDirectories(const std::string& path);
// Fails when `to` exists: renameat2(RENAME_NOREPLACE), or link and unlink
// where the volume does not offer it.
bool RenameFileNoReplace(const std::string& from, const std::string& to);
int64_t FileSize(const std::string& path);      // -1 when missing
// Writes data to a temporary file created exclusively beside target, with
// the given mode bits, flushes it to disk and renames it over target, so a
// crash leaves either the old or the new file. On failure the temporary
// file is removed, target is untouched and `error` says why.
bool ReplaceFileAtomically(const std::string& target, const std::string& data, unsigned mode,
                           std::string* error = nullptr);

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The absolute form of a path with "." and ".." and repeated '/' folded away,
// without touching the disk.
std::string NormalizePath(const std::string& path);
// realpath when the file exists, otherwise NormalizePath.
std::string CanonicalPath(const std::string& path);
// Two names denote one file when they resolve to the same inode, or, when
// neither exists, to the same normalised absolute path.
bool SameFile(const std::string& a, const std::string& b);

std::string ExtractFileDir(const std::string& path);   // without the last '/'
std::string ExtractFilePath(const std::string& path);  // with the last '/'
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);   // ".ext" or ""
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingSlash(const std::string& path);

// How MatchesMask reads a mask.
struct TMaskRules {
  bool ignore_case = true;  // only the ASCII letters fold
  // "*.*" matches every name, one without a dot too (a container's directory
  // search); otherwise it asks for a dot like any other mask.
  bool star_dot_star_matches_all = false;
};

// '*' and '?' wildcards. One pass with a single resume point (the last '*'
// seen), so the work grows with name and mask length, never exponentially.
bool MatchesMask(const std::string& name, const std::string& mask, TMaskRules rules = {});
// The characters MatchesMask has compared on this thread so far: tests bound
// the matcher's work by it.
uint64_t MaskMatchSteps();

struct DirEntry {
  std::string name;
  bool is_directory = false;
  int64_t size = 0;
};
// Entries of a folder whose names match the mask ("." and ".." left out),
// sorted by name.
std::vector<DirEntry> ListDirectory(const std::string& dir, const std::string& mask = "*");

// Bytes free to the caller on the volume of path; -1 when unknown.
int64_t FreeSpace(const std::string& path);
// The largest single file the volume of path can hold.
int64_t MaxFileSizeOfVolume(const std::string& path);

std::string ProgramPath();    // the running executable (/proc/self/exe)
std::string ProgramFolder();  // its folder, without a trailing '/'

// The process's file mode creation mask, read without changing it (umask(2)
// can only be read by setting it, which would race with other threads).
unsigned CurrentUmask();

}  // namespace base
