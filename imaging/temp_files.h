// Private temporary files of the imaging library.
#pragma once

#include <string>

#include "platform/base/fs.h"
#include "platform/base/stream.h"

namespace imaging {

// Creates a new empty file "<folder>/<prefix><N><.extension>" exclusively
// (mode 0600, never following a symbolic link) in a folder only this user can
// write: $XDG_RUNTIME_DIR when usable, else the user's own folder
// "tarvel-<uid>" (mode 0700) under the system's temporary folder. N counts
// from 0 past names already taken. Answers the path of the created file; the
// caller deletes it. Raises
// base::Exception "DvMisc.CreateTempFile.GetTempPath failed" when no such
// folder can be made, EFOpenError when the file cannot be created.
std::string CreateTempFile(const std::string& prefix, const std::string& extension);

// The path with one '/' at its end; an empty path gives "/".
inline std::string AddBackslash(const std::string& path) { return base::IncludeTrailingSlash(path); }

// Writes bytes to a temporary file in file_name's own folder and renames it
// over file_name, so that a failed write never touches the file that was
// there: a picture is encoded into memory first and only a complete result
// reaches the disk. The file keeps its mode bits; a new one gets 0666 less
// the umask. Raises EFOpenError "Cannot create file <name>. <reason>".
void ReplaceFileWith(const std::string& file_name, const base::TMemoryStream& bytes);

// The folder CreateTempFile uses: XDG_RUNTIME_DIR when it is a private folder
// of ours, else a folder of our own under TMPDIR or /tmp (created on first
// use, chosen again when either variable changes).
std::string TempFolder();

}  // namespace imaging
