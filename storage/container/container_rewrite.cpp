#include "storage/container/container_rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/le_bytes.h"
#include "platform/base/strings.h"
#include "storage/crypto/password_header.h"

namespace storage {

namespace {

// Consecutive pages move through one buffer of at most this many pages.
constexpr size_t kRunPages = 256;
// Renaming and deleting a closed chain never look at its part size.
constexpr int64_t kAnyPartSize = kMinPartSize;
const char* const kCrLf = "\r\n";

std::string ItemLine(const char* kind, const std::string& path, const char* what) {
  return std::string(kind) + base::AnsiQuotedStr(path) + what + kCrLf;
}

std::string CriticalLine(const std::string& message) {
  return std::string("Critical error occured. Original file restored.") + kCrLf + message;
}

bool RenameWholeChain(const std::string& from, const std::string& to) {
  if (TSoloHugeFile(from, false, true, false, kAnyPartSize).RenameFile(to)) return true;
  // A chain renamed part way goes back: its last renamed part still names
  // the first part that did not move, where renaming back stops.
  if (base::FileExists(to) && !base::FileExists(from))
    TSoloHugeFile(to, false, true, false, kAnyPartSize).RenameFile(from);
  return false;
}

bool DeleteChain(const std::string& name) {
  return TSoloHugeFile(name, false, true, false, kAnyPartSize).DeleteFile();
}

// The part names of an open chain, less the name of part 0.
std::vector<std::string> PartSuffixes(TSoloHugeFile& file) {
  std::vector<std::string> suffixes;
  for (int k = 0; k < file.PartCount(); ++k)
    suffixes.push_back(file.Part(k).FileName().substr(file.FileName().size()));
  return suffixes;
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The first "<name>k" under which the original's whole chain can lie
// without meeting an existing file or a part name of the copy.
std::string BackupName(const std::string& name, const std::vector<std::string>& old_parts,
                       const std::vector<std::string>& copy_parts) {
  for (int k = 0; k < 10000; ++k) {
    const std::string backup = name + std::to_string(k);
    const bool free = std::none_of(old_parts.begin(), old_parts.end(), [&](const std::string& s) {
      const std::string part = backup + s;
      return base::FileExists(part) || Contains(copy_parts, part.substr(name.size()));
    });
    if (free) return backup;
  }
  return std::string();
}

void SyncFolder(const std::string& file_name) {
  const std::string dir = base::ExtractFileDir(file_name);
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

TContainerRewrite::TContainerRewrite(TSoloFileSystem& container)
    : RenameChain(RenameWholeChain), old_(container) {}

bool TContainerRewrite::Run(std::string& log, bool repair, bool change_password,
                            const std::string& new_password, const std::string& question,
                            const std::string& answer) {
  log.clear();
  old_.cancel_ = false;
  if (old_.in_memory_ || old_.read_only_) return false;
  // The copy would be a bare container: the program in front of a
  // container inside a program file would be lost with the backup.
  if (old_.page_file_->File().BaseOffset() != 0) {
    log = CriticalLine("TSoloFileSystem.RepairFile - The container lies inside the program file " +
                       base::AnsiQuotedStr(old_.file_name_) + ".");
    return false;
  }
  if (!EnoughSpace(log)) return false;
  old_.last_error_ = 0;
  repair_ = repair;
  change_password_ = change_password;
  new_password_ = new_password;
  copy_name_ = old_.file_name_ + "_new";
  std::unique_ptr<TSoloFileSystem> copy;
  try {
    copy = CreateCopy(question, answer);
    if (!CopyItems(*copy, log)) {
      copy.reset();
      DeleteCopy();
      log += std::string("RepairFile cancelled. Original file restored.") + kCrLf;
      return false;
    }
  } catch (const std::exception& e) {
    log += CriticalLine(e.what());
    copy.reset();
    DeleteCopy();
    return false;
  }
  if (!Swap(std::move(copy), log)) return false;
  old_.DoProgress(100);
  return true;
}

bool TContainerRewrite::EnoughSpace(std::string& log) {
  const int64_t free = old_.page_file_->GetFreeSpace();
  if (free < 0 || old_.GetContainerSize() <= free) return true;
  log = "Not enough space.";
  try {
    old_.DoOutOfSpace();
  } catch (...) {  // the handler's failure must not hide the shortage reported here
  }
  return false;
}

std::unique_ptr<TSoloFileSystem> TContainerRewrite::OpenContainer(const std::string& name,
                                                                  uint16_t mode,
                                                                  const std::string& password) {
  const TPageFileManager& pf = *old_.page_file_;
  auto fs = std::make_unique<TSoloFileSystem>(
      name, mode,
      TContainerOptions{.password = password,
                        .page_size = pf.PageSize(),
                        .extent_page_count = pf.Header().ExtentSize(),
                        .factory = PartFactory});
  fs->directory_->SetExtentThreshold(old_.directory_->ExtentThreshold());
  return fs;
}

std::unique_ptr<TSoloFileSystem> TContainerRewrite::CreateCopy(const std::string& question,
                                                               const std::string& answer) {
  // A file of that name may be the user's: it is never replaced.
  if (base::FileExists(copy_name_))
    throw base::Exception("TSoloFileSystem.RepairFile - File " + base::AnsiQuotedStr(copy_name_) +
                          " already exists.");
  copy_made_ = true;
  if (change_password_) {
    const TPageFileManager& pf = *old_.page_file_;
    auto copy = std::make_unique<TSoloFileSystem>(
        copy_name_, omCreate,
        TContainerOptions{.password = new_password_,
                          .question = question,
                          .answer = answer,
                          .page_size = pf.PageSize(),
                          .extent_page_count = pf.Header().ExtentSize(),
                          .factory = PartFactory});
    copy->directory_->SetExtentThreshold(old_.directory_->ExtentThreshold());
    return copy;
  }
  auto copy = OpenContainer(copy_name_, omCreate, "");
  if (!old_.IsEncrypted()) return copy;
  // The copy takes the original's password header, so the pages keep their
  // data key and the container its password; opened again, it reads it.
  TSoloHeader& header = copy->page_file_->Header();
  std::memcpy(header.PasswordHeader(), old_.page_file_->Header().PasswordHeader(),
              kPasswordHeaderSize);
  header.SetEncrypted(true);
  copy->page_file_->SaveHeader();
  copy.reset();
  return OpenContainer(copy_name_, (omReadWrite | omShareExclusive), old_.password_);
}

bool TContainerRewrite::CopyItems(TSoloFileSystem& copy, std::string& log) {
  const TDIRManager& dir = *old_.directory_;
  const int32_t count = dir.ItemCount();
  for (int32_t i = 0; i < count; ++i) {
    old_.DoProgress(100.0 * i / count);
    if (old_.cancel_) return false;
    const FileRec rec = dir.Item(i);
    if (rec.Deleted()) continue;
    const std::string path = dir.GetItemPath(i);
    const std::string folder = rec.IsDirectory() ? path : dir.GetItemPath(rec.Parent());
    if (!copy.ForceDirectories(folder)) CheckWriteFault(copy);
    if (!copy.DirectoryExists(folder)) {
      log += ItemLine("Directory ", folder, " deleted. ");
      continue;
    }
    if (!rec.IsDirectory()) CopyFile(copy, rec, path, log);
  }
  return true;
}

void TContainerRewrite::CopyFile(TSoloFileSystem& copy, const FileRec& rec,
                                 const std::string& path, std::string& log) {
  const int32_t handle = copy.FileOpen(path, omCreate);
  if (handle < 0) CheckWriteFault(copy);
  if (handle < 0) {
    log += ItemLine("File ", path, " deleted. ");
    return;
  }
  copy.FileClose(handle);
  const int32_t item = copy.directory_->FindItem(path);
  FileRec fresh = copy.directory_->Item(item);
  std::memcpy(fresh.PasswordHeader(), rec.PasswordHeader(), kPasswordHeaderSize);
  fresh.SetHasPassword(rec.HasPassword());
  fresh.SetAttributes(rec.Attributes());
  fresh.SetCreated(rec.Created());
  fresh.SetWritten(rec.Written());
  fresh.SetAccessed(rec.Accessed());
  const int32_t pages = old_.file_maps_->DataPageCount(rec.Size());
  int32_t damaged = 0;
  if (pages > 0) {
    // A copy that cannot take the file's pages ends the rewrite, whatever
    // its code.
    if (CatchStorageError([&] { copy.file_maps_->AppendPages(fresh, pages, false, 0); })) OutOfSpace();
    const TFileMapsPtr maps = copy.file_maps_->GetMaps(fresh);
    damaged = CopyPages(copy, OldPages(rec, pages), maps->data_pages,
                        change_password_ && !rec.HasPassword());
  }
  fresh.SetSize(rec.Size());
  copy.directory_->WriteItem(item, fresh);
  if (damaged > 0 && repair_) {
    copy.DeleteFile(path);
    log += ItemLine("File ", path, " deleted. ");
    return;
  }
  if (damaged > 0) log += ItemLine("File ", path, " has unreadable pages. ");
  if (copy.directory_->Item(item).Size() != rec.Size())
    throw base::Exception("TSoloFileSystem.RepairFile - File " + base::AnsiQuotedStr(path) +
                          " was not copied in full.");
}

// The file's data pages as far as its page map can be read; the rest count
// as damaged.
TIntegerArray TContainerRewrite::OldPages(const FileRec& rec, int32_t count) {
  if (rec.FirstMapPageNo() == -1) return {};
  try {
    TIntegerArray pages = old_.file_maps_->GetMaps(rec)->data_pages;
    if (int32_t(pages.size()) > count) pages.resize(size_t(count));
    return pages;
  } catch (const base::Exception&) {
    return {};  // a damaged map is the file's damage, logged with it
  }
}

int32_t TContainerRewrite::CopyPages(TSoloFileSystem& copy, const TIntegerArray& from,
                                     const TIntegerArray& to, bool reencrypt) {
  TPageFileManager& source = *old_.page_file_;
  TPageFileManager& target = *copy.page_file_;
  const size_t page_size = size_t(source.PageSize());
  const int32_t d = source.PageDataSize();
  const uint8_t encryption = new_password_.empty() ? 0 : 1;
  run_.resize(std::min(kRunPages, to.size()) * page_size);
  std::vector<bool> readable;
  int32_t damaged = 0;
  for (size_t i = 0; i < to.size();) {
    size_t n = 1;
    while (i + n < to.size() && n < kRunPages && to[i + n] == to[i] + int32_t(n)) ++n;
    n = ReadRun(from, i, n, run_.data(), readable);
    for (size_t k = 0; k < n; ++k) {
      uint8_t* raw = run_.data() + k * page_size;
      bool sound = readable[k];
      if (sound && reencrypt) {
        sound = !CatchStorageError([&] { source.OpenPage(raw); });
        if (sound && CatchStorageError([&] { target.SealPage(raw, -1, ptFileData, encryption); }))
          throw base::Exception("TSoloFileSystem.RepairFile - Cannot encrypt a page.");
      } else if (sound) {
        sound = VerifyChecksum(raw + kPageHeaderSize, d, page_header::ChecksumType(raw),
                               page_header::Checksum(raw));
      }
      if (!sound) {
        ++damaged;
        std::memset(raw, 0, page_size);
        target.SealPage(raw, -1, ptFileData, 0);
      }
    }
    if (CatchStorageError([&] { target.WriteRaw(to[i], run_.data(), int32_t(n)); })) OutOfSpace();
    i += n;
  }
  return damaged;
}

// Reads up to count source pages for target pages first.. into run; answers
// how many belong to one run (consecutive at the source too) and marks which
// of them could be read.
size_t TContainerRewrite::ReadRun(const TIntegerArray& from, size_t first, size_t count,
                                  uint8_t* run, std::vector<bool>& readable) {
  TPageFileManager& source = *old_.page_file_;
  const size_t page_size = size_t(source.PageSize());
  if (first >= from.size()) {
    count = std::min(count, size_t(1));
    readable.assign(count, false);
    return count;
  }
  size_t n = 1;
  while (n < count && first + n < from.size() && from[first + n] == from[first] + int32_t(n)) ++n;
  readable.assign(n, true);
  if (!CatchStorageError([&] { source.ReadRaw(from[first], run, int32_t(n)); })) return n;
  for (size_t k = 0; k < n; ++k)
    readable[k] = !CatchStorageError([&] { source.ReadRaw(from[first + k], run + k * page_size, 1); });
  return n;
}

// An entry the copy cannot take for want of space or by a failed write is
// no fault of the item: the rewrite stops and the original stays.
void TContainerRewrite::CheckWriteFault(TSoloFileSystem& copy) {
  if (copy.LastError() == errNoSpace) OutOfSpace();
  if (copy.LastError() != 0)
    throw base::Exception("TSoloFileSystem.RepairFile - Cannot write the new container, error " +
                          std::to_string(copy.LastError()));
}

void TContainerRewrite::OutOfSpace() {
  try {
    old_.DoOutOfSpace();
  } catch (...) {  // the handler's failure must not hide the shortage raised here
  }
  throw base::Exception("Not enough space");
}

bool TContainerRewrite::Swap(std::unique_ptr<TSoloFileSystem> copy, std::string& log) {
  const std::string name = old_.file_name_;
  try {
    copy->Flush();
  } catch (const std::exception& e) {
    log += CriticalLine(e.what());
    copy.reset();
    DeleteCopy();
    return false;
  }
  const std::vector<std::string> copy_parts = PartSuffixes(copy->page_file_->File());
  const std::vector<std::string> old_parts = PartSuffixes(old_.page_file_->File());
  copy.reset();
  SyncFolder(name);
  const bool names_free = std::all_of(copy_parts.begin(), copy_parts.end(), [&](const auto& s) {
    return Contains(old_parts, s) || !base::FileExists(name + s);
  });
  const std::string backup = BackupName(name, old_parts, copy_parts);
  if (!names_free || backup.empty()) {
    DeleteCopy();
    return Refuse();
  }
  old_.page_file_->File().Close();
  if (!RenameChain(name, backup)) {
    if (!ReopenOriginal()) Close(name);
    DeleteCopy();
    return Refuse();
  }
  if (!RenameChain(copy_name_, name)) {
    PutOriginalBack(backup);
    DeleteCopy();
    return Refuse();
  }
  SyncFolder(name);
  std::unique_ptr<TSoloFileSystem> reopened;
  try {
    const uint16_t mode = old_.mode_ == omCreate ? (omReadWrite | omShareExclusive) : old_.mode_;
    reopened = OpenContainer(name, mode, change_password_ ? new_password_ : old_.password_);
  } catch (const std::exception& e) {
    log += CriticalLine(e.what());
    if (RenameChain(name, copy_name_)) PutOriginalBack(backup);
    else Close(backup);
    DeleteCopy();
    return Refuse();
  }
  Adopt(*reopened);
  reopened.reset();
  DeleteChain(backup);
  return true;
}

bool TContainerRewrite::PutOriginalBack(const std::string& backup) {
  if (RenameChain(backup, old_.file_name_) && ReopenOriginal()) return true;
  Close(base::FileExists(backup) ? backup : old_.file_name_);
  return false;
}

bool TContainerRewrite::ReopenOriginal() {
  try {
    return old_.page_file_->File().Open(false, false);
  } catch (const std::exception&) {  // false takes the swap's next step: the file system closes
    return false;
  }
}

void TContainerRewrite::DeleteCopy() {
  if (!copy_made_) return;
  copy_made_ = false;
  DeleteChain(copy_name_);
  // The name was free before the copy was made: what lies there is the copy.
  if (base::FileExists(copy_name_)) base::DeleteFile(copy_name_);
}

bool TContainerRewrite::Refuse() {
  old_.last_error_ = errCannotTakeName;
  return false;
}

void TContainerRewrite::Adopt(TSoloFileSystem& from) {
  TSoloFileSystem& to = old_;
  const int32_t threshold = to.directory_->ExtentThreshold();
  to.handles_.clear();
  std::swap(to.page_file_, from.page_file_);
  std::swap(to.free_space_, from.free_space_);
  std::swap(to.directory_, from.directory_);
  std::swap(to.file_maps_, from.file_maps_);
  to.file_maps_->SetReservedPageTest([&to](int32_t page_no) {
    const auto& pages = to.directory_->DirPages();
    return std::find(pages.begin(), pages.end(), page_no) != pages.end();
  });
  to.directory_->SetExtentThreshold(threshold);
  to.read_only_ = from.read_only_;
  to.exclusive_ = from.exclusive_;
  to.password_ = from.password_;
}

// A closed file system works on an empty read-only container in memory:
// every call fails cleanly, nothing reaches the disk.
void TContainerRewrite::Close(const std::string& original_at) {
  TSoloFileSystem closed("", omCreate,
                         {.in_memory = true,
                          .page_size = kMinPageSize,
                          .extent_page_count = 1,
                          .part_size = INT32_MAX});
  Adopt(closed);
  old_.read_only_ = true;
  old_.backup_file_name_ = original_at;
}

// ---- TSoloFileSystem ----

bool TSoloFileSystem::RepairFile(std::string& log, bool repair) {
  if (read_only_) return false;
  return TContainerRewrite(*this).Run(log, repair, false, "", "", "");
}

bool TSoloFileSystem::ChangePassword(const std::string& new_password, const std::string& question,
                                     const std::string& answer) {
  if (read_only_) return false;
  if (new_password != password_ || IsEncrypted()) {
    std::string log;
    return TContainerRewrite(*this).Run(log, false, true, new_password, question, answer);
  }
  // Unencrypted and staying so: there is no password header to build.
  DoProgress(0);
  DoProgress(100);
  return true;
}

}  // namespace storage
