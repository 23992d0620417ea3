/*
 * Builds the show in temporary files beside the destination and moves the finished one into place
 * with a rename. NewFileBeside creates each file, NewFiles owns their names and deletes them on
 * every way out, and Fail turns an errno value into an exception. CheckShowDestination is the
 * earlier question to the file system; the final rename decides again for itself, since the answer
 * may have changed in between.
 */
#include "editor/slide_exe_builder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/exception.h"
#include "platform/base/fs.h"

namespace editor {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& file, int error) {
  throw base::Exception("Cannot " + what + " \"" + file + "\": " + std::strerror(error));
}

// A new, empty file beside `destination`, created exclusively; its name.
std::string NewFileBeside(const std::string& destination, const std::string& data) {
  const std::string target = base::NormalizePath(destination);
  // The same folder means the same file system, which rename needs. mkostemp replaces the six X in
  // place, so /a/show may become /a/.show-k3Xq9Z.
  std::string name =
      base::ExtractFilePath(target) + "." + base::ExtractFileName(target) + "-XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Fail("create a file beside", target, errno);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a full disk; looping on it might never end. The error is saved
    // first because close and unlink can overwrite errno.
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(name.c_str());
      Fail("write", name, error);
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return name;
}

// Removes the files it holds unless they were released.
struct NewFiles {
  std::vector<std::string> names;
  ~NewFiles() {
    for (const std::string& name : names) ::unlink(name.c_str());
  }
};

}  // namespace

TDestinationVerdict CheckShowDestination(const std::string& destination,
                                         const std::vector<std::string>& protected_files) {
  for (const std::string& file : protected_files)
    if (!file.empty() && base::SameFile(destination, file)) return TDestinationVerdict::Refused;
  if (base::DirectoryExists(destination)) return TDestinationVerdict::Refused;
  struct stat st {};
  // lstat does not follow links, so a dangling link counts as Exists. Any lstat error, not just a
  // missing file, gives Free.
  return ::lstat(destination.c_str(), &st) == 0 ? TDestinationVerdict::Exists
                                                : TDestinationVerdict::Free;
}

// A umask of 022 leaves 0755, and 077 leaves 0700.
unsigned ProgramFileMode() { return 0755u & ~base::CurrentUmask(); }

void WriteStandAloneShow(engine::TSoloDatabase& album, const std::string& player,
                         const std::string& destination, bool replace_existing) {
  if (player.empty()) throw base::Exception(kNoPlayerMessage);
  const std::string target = base::NormalizePath(destination);
  // Declared before the first file is made, so an exception at any later step deletes whatever has
  // been recorded so far.
  NewFiles made;
  made.names.push_back(NewFileBeside(target, player));
  made.names.push_back(NewFileBeside(target, ""));
  const std::string& stub = made.names[0];
  const std::string& show = made.names[1];
  album.MakeSFX(stub, show);
  // mkostemp creates files with mode 0600, which nobody could execute.
  if (::chmod(show.c_str(), ProgramFileMode()) != 0) Fail("set the mode of", show, errno);
  if (replace_existing) {
    if (::rename(show.c_str(), target.c_str()) != 0) Fail("replace", target, errno);
  } else if (!base::RenameFileNoReplace(show, target)) {
    Fail("create", target, errno);
  }
  // Takes the show off the list, or the destructor would unlink a name that is no longer ours; the
  // player's file stays listed and is deleted. The reference show is invalid from here on.
  made.names.pop_back();  // it is the destination now
}

}  // namespace editor
