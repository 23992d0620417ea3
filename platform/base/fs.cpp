/*
 * Answers questions about files, paths and volumes with direct system calls, and creates, renames
 * and replaces files. Some functions only cut or fold path strings, others ask the kernel through
 * stat, which follows symbolic links. The second kind leans on the first: building a folder chain,
 * placing a temporary file and measuring a volume all start from NormalizePath and ExtractFileDir.
 * Failures come back as false, -1, 0, an empty result or a default. The one state kept between
 * calls is a per-thread counter of mask steps.
 */
#include "platform/base/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/strings.h"

namespace base {

namespace {

// Since stat follows links, a link whose target is gone counts as missing for the callers below.
bool StatOf(const std::string& path, struct stat& st) {
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return StatOf(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// The umask still takes bits away from 0777. A folder that is already there gives false, unlike in
// ForceDirectories.
bool CreateDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  // Works upwards until a folder exists, then creates on the way back: with only /a present,
  // "/a/b/c" makes /a/b first. Normalizing gives a relative path an absolute parent, so the climb
  // ends at "/" at the latest, and drops a trailing '/' that would make the path its own parent.
  const std::string parent = ExtractFileDir(NormalizePath(path));
  if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
  // The second test accepts a folder that another process created in the meantime.
  return CreateDir(path) || DirectoryExists(path);
}

bool RenameFileNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // These two codes mean the flag is not supported by the file system or the kernel; an existing
  // `to` gives EEXIST and ends here.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The volume cannot rename without replacing: a hard link fails when `to`
  // exists, which gives the same guarantee.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return StatOf(path, st) ? st.st_size : -1;
}

bool ReplaceFileAtomically(const std::string& target, const std::string& data, unsigned mode,
                           std::string* error) {
  // The temporary file has to be in the target's folder because rename cannot cross volumes.
  // mkostemp overwrites the six X's in this string, so temp then holds the real name.
  std::string temp = IncludeTrailingSlash(ExtractFileDir(NormalizePath(target))) + ".tarvel-replace-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  int failure = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the data, so the loop goes on from done. A result of 0 sets no
    // errno and is reported as a full disk, which also keeps the loop from spinning.
    if (n <= 0) {
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // mkostemp creates the file with mode 0600; fchmod sets the requested bits exactly, without the
  // umask.
  if (!failure && fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) failure = errno;
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (!failure && fsync(fd) != 0) failure = errno;
  ::close(fd);
  if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = errno;
  if (failure) {
    ::unlink(temp.c_str());
    if (error) *error = std::strerror(failure);
    return false;
  }
  return true;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (!StatOf(path, st)) return std::nullopt;
  // Inode numbers repeat from one volume to another, so the device belongs to the identity. Hard
  // links to one file compare equal.
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Splits at '/' and keeps a stack of names: "/a/./b//../c" pushes a and b, pops b at "..", pushes
// c and gives "/a/c". A ".." at the root is dropped. Links are not resolved, so after a linked
// folder ".." may name another place than the kernel would reach.
std::string NormalizePath(const std::string& path) {
  const std::string full = !path.empty() && path[0] == '/' ? path : CurrentDirectory() + "/" + path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string CanonicalPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!path.empty() && ::realpath(path.c_str(), buffer)) return buffer;
  return NormalizePath(path);
}

bool SameFile(const std::string& a, const std::string& b) {
  // The kernel refuses "missing/../x"; the lexical form still names x.
  auto identity = [](const std::string& path) {
    auto id = IdentityOf(path);
    return id ? id : IdentityOf(NormalizePath(path));
  };
  const auto ia = identity(a);
  const auto ib = identity(b);
  // When just one of the two exists they cannot be the same file, so paths are compared only when
  // both are missing.
  if (ia || ib) return ia && ib && *ia == *ib;
  return CanonicalPath(a) == CanonicalPath(b);
}

std::string ExtractFileDir(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  // The root keeps its slash: "/etc" gives "/", "a/b" gives "a", and a bare name gives "".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ExtractFilePath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  // Counts from the last dot of the name alone, so "x.tar.gz" gives ".gz", a dot in a folder name
  // is ignored, and ".profile" is all extension.
  return dot == std::string::npos ? "" : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::string old_ext = ExtractFileExt(path);
  return path.substr(0, path.size() - old_ext.size()) + ext;
}

std::string IncludeTrailingSlash(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path : path + "/";
}

namespace {
// One counter per thread needs no lock; it only grows, so a caller measures by the difference of
// two readings.
thread_local uint64_t g_mask_steps = 0;
}  // namespace

uint64_t MaskMatchSteps() { return g_mask_steps; }

bool MatchesMask(const std::string& name, const std::string& mask, TMaskRules rules) {
  if (rules.star_dot_star_matches_all && mask == "*.*") return true;
  const auto same = [&](char a, char b) {
    return a == b || (rules.ignore_case && LowerCaseChar(a) == LowerCaseChar(b));
  };
  // On a mismatch the last '*' takes one more character and the mask resumes
  // after it: an earlier '*' never needs to, since the later one covers it.
  size_t n = 0, m = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    ++g_mask_steps;
    // A '*' in the mask is kept out of this branch, so it acts as a wildcard even when the name
    // holds a '*' there. '?' takes one byte, not one UTF-8 character.
    if (m < mask.size() && mask[m] != '*' && (mask[m] == '?' || same(mask[m], name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string::npos) {
      // For "aab" under "*ab" the second a fails against b; the star takes the first a, resume
      // becomes 1, and "ab" then matches from there.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::vector<DirEntry> ListDirectory(const std::string& dir, const std::string& mask) {
  std::vector<DirEntry> out;
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!handle) return out;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesMask(name, mask)) continue;
    struct stat st {};
    const std::string full = IncludeTrailingSlash(dir) + name;
    // Drops entries that vanished since readdir and links without a target.
    if (::stat(full.c_str(), &st) != 0) continue;
    out.push_back({name, S_ISDIR(st.st_mode), static_cast<int64_t>(st.st_size)});
  }
  ::closedir(handle);
  // readdir gives no useful order; this one is by byte, so "B" comes before "a".
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

namespace {

// Climbs to the nearest folder that exists, so a volume can be asked about a file not yet created.
// The normalized path is absolute, so the loop ends at "/".
std::string ExistingFolderOf(const std::string& path) {
  std::string probe = NormalizePath(path);
  while (!DirectoryExists(probe) && probe != "/") probe = ExtractFileDir(probe);
  return probe;
}

}  // namespace

int64_t FreeSpace(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(ExistingFolderOf(path).c_str(), &st) != 0) return -1;
  // f_bavail leaves out blocks reserved for root and is counted in units of f_frsize.
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

// Chooses by the file system's magic number. The answer is 0 when statfs fails, and an unlisted
// type gets the cautious 2 GiB - 1.
int64_t MaxFileSizeOfVolume(const std::string& path) {
  struct statfs st {};
  if (::statfs(ExistingFolderOf(path).c_str(), &st) != 0) return 0;
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x794C7630:  // overlayfs
    case 0x2FC12FC1:  // zfs
      return 9223372036854775806LL;
    case 0x4D44:      // vfat, msdos
      // FAT stores a file's size in 32 bits: 4 GiB - 1.
      return 4294967295LL;
    case 0x9660:      // iso9660: nothing can be written
      return 0;
    case 0x15013346:  // udf
      return FreeSpace(path);
    default:
      return 2147483647LL;
  }
}

std::string ProgramPath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink writes no terminating zero, so the length comes from n.
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ProgramFolder() { return ExtractFileDir(ProgramPath()); }

unsigned CurrentUmask() {
  FILE* status = std::fopen("/proc/self/status", "r");
  unsigned mask = 022;
  if (status == nullptr) return mask;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "Umask:", 6) == 0) {
      // The field is octal: "0022" gives 18, that is 022. If the file or the line is missing, the
      // default 022 stands.
      mask = static_cast<unsigned>(std::strtoul(line + 6, nullptr, 8)) & 0777;
      break;
    }
  }
  std::fclose(status);
  return mask;
}

}  // namespace base
