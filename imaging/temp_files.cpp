#include "imaging/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace imaging {

namespace {

// A folder of our own: owned by us, not a link, writable by nobody else.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string MakePrivateFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && *runtime == '/' && IsPrivateFolder(runtime))
    return runtime;
  const char* tmp = std::getenv("TMPDIR");
  const std::string tmp_root = base::IncludeTrailingSlash(tmp != nullptr && *tmp == '/' ? tmp : "/tmp");
  // One folder per user, reused by later runs; when another user holds the
  // name (or it is a link), a fresh random folder instead.
  const std::string mine = tmp_root + "tarvel-" + std::to_string(geteuid());
  if ((mkdir(mine.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(mine)) return mine;
  std::string pattern = tmp_root + "tarvel-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw base::Exception("DvMisc.CreateTempFile.GetTempPath failed");
  return pattern;
}

// The mode bits a new file gets from this process: 0666 less the umask.
unsigned NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return 0666u & ~std::stoul(line.substr(6), nullptr, 8);
  return 0644;
}

}  // namespace

void ReplaceFileWith(const std::string& file_name, const base::TMemoryStream& bytes) {
  struct stat st{};
  const unsigned mode = stat(file_name.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  const std::string data(reinterpret_cast<const char*>(bytes.Memory()), bytes.Bytes().size());
  std::string error;
  if (!base::ReplaceFileAtomically(file_name, data, mode, &error))
    throw base::EFOpenError("Cannot create file " + base::Quoted(file_name) + ". " + error);
}

std::string TempFolder() {
  static std::mutex mutex;
  static std::string folder;
  static std::string made_from;  // the two variables the folder was chosen by
  std::lock_guard lock(mutex);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* tmp = std::getenv("TMPDIR");
  std::string from = std::string(runtime != nullptr ? runtime : "") + '\0' + (tmp != nullptr ? tmp : "");
  if (folder.empty() || from != made_from || !IsPrivateFolder(folder)) {
    folder = MakePrivateFolder();
    made_from = std::move(from);
  }
  return folder;
}

std::string CreateTempFile(const std::string& prefix, const std::string& extension) {
  const std::string folder = base::IncludeTrailingSlash(TempFolder());
  std::string ext = extension;
  if (!ext.empty() && ext[0] != '.') ext = "." + ext;
  for (int64_t n = 0;; ++n) {
    std::string name = folder + prefix + std::to_string(n) + ext;
    const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return name;
    }
    if (errno != EEXIST)
      throw base::EFOpenError("Cannot create file \"" + name + "\". " + std::strerror(errno));
  }
}

}  // namespace imaging
