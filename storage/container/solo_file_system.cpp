/*
 * Gives byte-wise access to files kept in a container's pages. FileOpen ties a handle to a
 * directory item, a position and a key; FileRead and FileWrite ask the page map for the pages of a
 * byte range and pass them to TransferPages, which does the copying, opening and sealing. Failures
 * end up in the shared last_error_, so helpers that run after a failure must not disturb it. A
 * write stores its data before the directory entry, while a deletion changes the entry before it
 * frees the pages.
 */
#include "storage/container/solo_file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace storage {

namespace {

// Consecutive pages move through one buffer of at most this many pages.
constexpr int32_t kRunPages = 256;

// The first directory entry decrypts to fixed bytes: reserved offsets
// 44-47, 223 and 484-511 zero, the flags 220-222 0 or 1, a terminated name.
// A wrong data key makes them random.
bool DataKeyOpensDirectory(TPageFileManager& page_file) {
  const TSoloHeader& h = page_file.Header();
  if (h.DirPageCount() == 0) return true;
  // Rounds down to whole directory records, leaving out the rest of the page, which cannot hold
  // another entry.
  const int32_t bytes = page_file.PageDataSize() / kFileRecSize * kFileRecSize;
  TPageBuffer page;
  page.Data.resize(size_t(bytes));
  // A page that cannot be read is left to the directory's load to report.
  if (CatchStorageError([&] { page_file.ReadPage(page, h.FirstDirPage(), bytes); })) return true;
  const uint8_t* e = page.Data.data();
  const auto zero = [&](int from, int to) {
    return std::all_of(e + from, e + to, [](uint8_t b) { return b == 0; });
  };
  // The ranges are half-open, so zero(44, 48) tests bytes 44 to 47. Together the tests want 4 + 1
  // + 28 = 33 zero bytes, which random data practically cannot give. The name must end within its
  // longest length plus the terminator.
  return zero(44, 48) && e[223] == 0 && zero(484, 512) && e[220] <= 1 && e[221] <= 1 &&
         e[222] <= 1 && std::memchr(e + 224, 0, kMaxItemNameLength + 1) != nullptr;
}

}  // namespace

// Builds the layers in order of need: the page file first, then the free space on top of it, then
// the directory and the page maps, which use both. The password is settled while only the page
// file exists, so a refusal leaves no other layer to undo.
TSoloFileSystem::TSoloFileSystem(const std::string& file_name, uint16_t mode,
                                 TContainerOptions options)
    : file_name_(file_name), mode_(mode), in_memory_(options.in_memory) {
  // An in-memory container over an existing file starts from its content.
  uint16_t open_mode = mode;
  if (in_memory_ && mode == omCreate && base::FileExists(file_name)) open_mode = omReadWrite;
  // Copied now because options is moved into the page file on the next line, yet the password is
  // kept only once it has been accepted.
  const std::string password = options.password;
  page_file_ = std::make_unique<TPageFileManager>(file_name, open_mode, std::move(options));
  // A newly created container has no earlier password to match, so only opened ones are tested.
  // The order matters: the directory page is worth decrypting only after the password itself was
  // accepted.
  if (open_mode != omCreate && page_file_->Encrypted() &&
      (!page_file_->PasswordAccepted() || !DataKeyOpensDirectory(*page_file_)))
    base::Fail("TSoloFileSystem.Create - invalid password specified, file name = " +
               base::AnsiQuotedStr(file_name));
  password_ = password;
  free_space_ = std::make_unique<TFreeSpaceManager>(*page_file_);
  directory_ = std::make_unique<TDIRManager>(*page_file_, *free_space_);
  file_maps_ = std::make_unique<TUserFilePageMapManager>(*page_file_, *free_space_);
  // Tells the page maps which pages belong to the directory. The list is fetched anew at each
  // call, so directory pages added later are covered too.
  file_maps_->SetReservedPageTest([this](int32_t page_no) {
    const auto& pages = directory_->DirPages();
    return std::find(pages.begin(), pages.end(), page_no) != pages.end();
  });
  read_only_ = page_file_->ReadOnly();
  exclusive_ = page_file_->Exclusive();
  // A password given for an unencrypted container is dropped, so Password() does not report one
  // that has no effect.
  if (!page_file_->Encrypted()) password_.clear();
}

// Flushes while all layers still exist, then takes them down in reverse order of construction.
// Left to the member order, free_space_ would go before directory_, which was built on it.
TSoloFileSystem::~TSoloFileSystem() {
  handles_.clear();
  try {
    page_file_->Flush();
  } catch (...) {  // a destructor never raises; Flush() reports to a caller that asks
  }
  file_maps_.reset();
  directory_.reset();
  free_space_.reset();
  page_file_.reset();
}

TUserFileHandle* TSoloFileSystem::FindHandle(int32_t handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

// A read-only container overrules the handle's mode. Otherwise omCreate is compared as a whole
// value, and other modes by their low two bits.
bool TSoloFileSystem::Writable(const TUserFileHandle& h) const {
  return !read_only_ && (h.Mode == omCreate || (h.Mode & 3) != omRead);
}

// Hands the code back so that a caller can refuse and return in one statement; where failure is 0
// or false instead, callers write "Refuse(code), 0". Unlike Report, it fires no event.
int32_t TSoloFileSystem::Refuse(int32_t code) {
  last_error_ = code;
  return code;
}

int32_t TSoloFileSystem::Report(const TStorageFailure& failure) {
  last_error_ = failure.code;
  if (failure.code == errNoSpace) DoOutOfSpace();
  return failure.code;
}

// The handler gets cancel_ by reference, so its answer stays in the object and Cancel() shows it
// afterwards.
void TSoloFileSystem::DoProgress(double percent_done) {
  if (OnProgress) OnProgress(*this, percent_done, cancel_);
}

void TSoloFileSystem::DoOutOfSpace() {
  if (OnOutOfSpace) OnOutOfSpace(*this);
}

void TSoloFileSystem::DoPassword(const std::string& file_name, std::string& password,
                                 bool& cancel) {
  // Without a handler nobody can be asked: the answer is Cancel.
  if (OnPassword) OnPassword(*this, file_name, password, cancel);
  else cancel = true;
}

// Creating over an existing name replaces that file: the old item is deleted first, which fails
// while it is open. A storage failure in AddFile leaves the result at -1 and its code in
// last_error_.
int32_t TSoloFileSystem::FileCreate(const std::string& file_name, const std::string& password,
                                    const std::string& question, const std::string& answer) {
  if (FileExists(file_name) && !DeleteFile(file_name)) return Refuse(errCannotReplace);
  int32_t item = -1;
  if (const auto failure =
          CatchStorageError([&] { item = directory_->AddFile(file_name, password, question, answer); }))
    Report(failure);
  return item;
}

int32_t TSoloFileSystem::FileOpen(const std::string& file_name, int32_t mode,
                                  const std::string& password, const std::string& question,
                                  const std::string& answer) {
  last_error_ = 0;
  std::string pass = password;
  if (mode == omCreate) {
    if (read_only_) return Refuse(errWriteRefused);
    const int32_t created = FileCreate(file_name, password, question, answer);
    if (created < 0) return created;
  }
  std::string key;
  int32_t item = directory_->OpenItem(file_name, pass, key);
  // Asks again only when the item exists, is no directory and has a password; any other reason for
  // a failed open ends with -1. The handler edits pass in place, so a further round starts from
  // the previous attempt.
  while (item < 0) {
    const int32_t found = directory_->FindItem(file_name);
    if (found < 0 || !directory_->Item(found).HasPassword() || directory_->Item(found).IsDirectory())
      return -1;
    // Preset to true, so a handler that does nothing ends the loop instead of repeating it
    // forever.
    bool cancel = true;
    DoPassword(file_name, pass, cancel);
    if (cancel) return -1;
    item = directory_->OpenItem(file_name, pass, key);
  }
  // The counter starts at -1, so the first handle is 0. Closed numbers are not given out again,
  // and a stale handle finds nothing rather than another file.
  const int32_t handle = ++handle_counter_;
  handles_[handle] = TUserFileHandle{item, 0, mode, key};
  return handle;
}

void TSoloFileSystem::FileClose(int32_t handle) {
  TUserFileHandle* h = FindHandle(handle);
  if (!h) return;
  // h points into handles_, so the item number has to be used before the erase below ends its
  // life.
  directory_->CloseItem(h->ItemNo);
  handles_.erase(handle);
}

// Moves bytes between `buffer` and the listed pages, whole runs of
// consecutive pages at a time; the pages of a run are sealed or opened on
// the page threads. Pages at file index fresh_from or later were just
// appended and hold nothing yet: they are written whole, never read. A run
// ends before its first failed page; on a read, the buffer from that page on
// is cleared, so nothing unverified or half-decrypted stays in it.
int32_t TSoloFileSystem::TransferPages(const TIntegerArray& pages, int64_t position,
                                       int64_t count, bool write, uint8_t* buffer,
                                       uint8_t encryption, const std::string& key,
                                       int32_t first_index, int32_t fresh_from) {
  TPageFileManager& pf = *page_file_;
  const auto page_size = size_t(pf.PageSize());
  const int64_t d = pf.PageDataSize();
  // Counts the pages from the first byte to the last, which needs count > 0. With 1000 data bytes
  // per page, position 1500 and count 2000, the last byte is 3499 and the result is 3 - 1 + 1 = 3.
  const int64_t needed_pages = (position + count - 1) / d - position / d + 1;
  // The list may be shorter than the range needs. The transfer then stops at its end and is
  // reported as short below.
  const size_t page_count = size_t(std::min<int64_t>(needed_pages, int64_t(pages.size())));
  const size_t run_bytes = std::min<size_t>(page_count, size_t(kRunPages)) * page_size;
  if (run_buffer_.size() < run_bytes) run_buffer_.resize(run_bytes);
  uint8_t* const run = run_buffer_.data();
  std::vector<int64_t> at;  // buffer offset of each page of the run, and the run's end
  int64_t done = 0;
  int32_t error = 0;
  for (size_t i = 0; i < page_count && done < count;) {
    size_t n = 1;
    while (i + n < page_count && n < size_t(kRunPages) && pages[i + n] == pages[i] + int32_t(n)) ++n;
    // Only the first page of the whole transfer can start in its middle; later runs begin on a
    // page boundary.
    const int64_t first_start = i == 0 ? position % d : 0;
    at.assign(1, 0);
    // Each page adds what it holds of the range, limited by what is left. In the example above at
    // becomes 0, 500, 1500, 2000.
    for (size_t k = 0; k < n; ++k)
      at.push_back(at[k] + std::max<int64_t>(0, std::min((k == 0 ? d - first_start : d), count - done - at[k])));
    const auto start = [&](size_t k) { return k == 0 ? first_start : 0; };
    // A whole page moves directly between the caller's buffer and the page layer; a null pointer
    // marks one that goes through the run buffer. In the example only the middle page is whole.
    const auto whole = [&](size_t k) { return start(k) == 0 && at[k + 1] - at[k] == d; };
    uint8_t* const bytes = buffer + done;
    // Number of leading pages of this run that succeeded; the steps below can only lower it.
    int32_t good = int32_t(n);
    if (!write) {
      const auto failure = CatchStorageError([&] {
        pf.ReadPages(pages[i], run, int32_t(n), key, [&](int32_t k) {
          return whole(size_t(k)) ? bytes + at[size_t(k)] : nullptr;
        });
      });
      if (failure) {
        error = failure.code;
        good = failure.pages_done;
      }
      for (size_t k = 0; k < size_t(good); ++k)
        if (!whole(k))
          std::memcpy(bytes + at[k], run + k * page_size + kPageHeaderSize + start(k),
                      size_t(at[k + 1] - at[k]));
      // After full success good equals n and the length is 0, so this clears bytes only when a
      // page failed.
      std::memset(bytes + at[size_t(good)], 0, size_t(at[n] - at[size_t(good)]));
    } else {
      // Pages written in part keep the rest of their stored data.
      for (size_t k = 0; k < n && good == int32_t(n); ++k) {
        if (whole(k)) continue;
        uint8_t* raw = run + k * page_size;
        // Compares file indexes, not positions in this run. A fresh page gets a zeroed body, so
        // the bytes around the partial data are defined; an older one must be read and opened
        // first.
        if (first_index + int32_t(i + k) >= fresh_from) {
          std::memset(raw + kPageHeaderSize, 0, size_t(d));
        } else if (const auto failure = CatchStorageError([&] {
                     pf.ReadRaw(pages[i + k], raw, 1);
                     pf.OpenPage(raw, key);
                   })) {
          error = failure.code;
          // The pages before k are ready and still get sealed and written; page k and those after
          // it are left untouched.
          good = int32_t(k);
          break;
        }
        std::memcpy(raw + kPageHeaderSize + start(k), bytes + at[k], size_t(at[k + 1] - at[k]));
      }
      if (const auto failure = CatchStorageError([&] {
            pf.SealPages(run, good, ptFileData, encryption, key, [&](int32_t k) {
              return whole(size_t(k)) ? bytes + at[size_t(k)] : nullptr;
            });
          })) {
        error = failure.code;
        good = failure.pages_done;
      }
      if (good > 0) {
        // A failure here leaves the loop before done advances, so no page of this run counts as
        // written, even if some reached the file.
        if (const auto failure = CatchStorageError([&] { pf.WriteRaw(pages[i], run, good); })) {
          error = failure.code;
          break;
        }
      }
    }
    // Adds only the bytes of the good pages. A shortened run ends the transfer, which keeps the
    // result an unbroken stretch from the start.
    done += at[size_t(good)];
    if (good < int32_t(n)) break;
    i += n;
  }
  // When no step failed but the page list ran out, errPageDataRead stands in as the code.
  if (done < count) last_error_ = error ? error : errPageDataRead;
  return int32_t(done);
}

int32_t TSoloFileSystem::FileRead(int32_t handle, void* buffer, int32_t count) {
  last_error_ = 0;
  TUserFileHandle* h = FindHandle(handle);
  if (!h) return 0;
  if (h->Position < 0) return Refuse(errBadPosition), 0;
  FileRec rec = directory_->Item(h->ItemNo);
  // Cuts the request at the end of the file: size 100, position 80 and count 50 give 20. A
  // position at or past the end gives 0 or less, which the next line answers with 0 bytes and no
  // error.
  const int64_t n = h->Position + count >= rec.Size() ? rec.Size() - h->Position : count;
  if (n <= 0) return 0;
  TIntegerArray pages;
  file_maps_->GetPageRange(rec, false, pages, h->Position, n);
  if (pages.empty()) base::Fail("TSoloFileSystem.FileRead - no pages were found by UFM.");
  // The encryption value 0, the page index and INT32_MAX matter only to writing; a read ignores
  // them.
  const int32_t done = TransferPages(pages, h->Position, n, false, static_cast<uint8_t*>(buffer),
                                     0, rec.HasPassword() ? h->Key : std::string(),
                                     int32_t(h->Position / page_file_->PageDataSize()), INT32_MAX);
  h->Position += done;
  return done;
}

void TSoloFileSystem::ZeroTail(const FileRec& rec, uint8_t encryption, const std::string& key) {
  const int64_t d = page_file_->PageDataSize();
  if (rec.FirstMapPageNo() == -1 || rec.Size() % d == 0) return;
  const TFileMapsPtr maps = file_maps_->GetMaps(rec);
  // With 1000 data bytes per page and a size of 2300 this is index 2, and bytes 300 to 999 of that
  // page are cleared. A size on a page boundary has no tail and returned above.
  const auto index = size_t(rec.Size() / d);
  if (index >= maps->data_pages.size()) return;
  std::vector<uint8_t> raw(size_t(page_file_->PageSize()));
  TPageFileManager& pf = *page_file_;
  pf.ReadRaw(maps->data_pages[index], raw.data(), 1);
  // The page is stored sealed, so it must be opened, changed and sealed again with the same key
  // rather than patched in place.
  pf.OpenPage(raw.data(), key);
  std::memset(raw.data() + kPageHeaderSize + rec.Size() % d, 0, size_t(d - rec.Size() % d));
  pf.SealPage(raw.data(), -1, ptFileData, encryption, key);
  pf.WriteRaw(maps->data_pages[index], raw.data(), 1);
}

// After a write that ended early, pages appended for it but never written
// lie past the stored size: give them back.
void TSoloFileSystem::CutToSize(int32_t item, FileRec& rec) {
  if (rec.FirstMapPageNo() == -1) return;
  try {
    const auto have = int32_t(file_maps_->GetMaps(rec)->data_pages.size());
    // Counted from the size in rec, so the caller must have set that to what was really written.
    // With 5 pages held and 3 needed, the last 2 go.
    const int32_t keep = file_maps_->DataPageCount(rec.Size());
    if (have > keep)
      file_maps_->DeletePagesFromEOF(rec, have - keep,
                                     [&](const FileRec& r) { directory_->WriteItem(item, r); });
  } catch (const base::Exception&) {
    // The write's own failure is the one reported; pages not given back
    // are leaked at worst, never named twice.
  }
}

int32_t TSoloFileSystem::FileWrite(int32_t handle, const void* buffer, int32_t count) {
  last_error_ = 0;
  TUserFileHandle* h = FindHandle(handle);
  if (!h || count <= 0) return 0;
  if (!Writable(*h)) return Refuse(errWriteRefused), 0;
  if (h->Position < 0) return Refuse(errBadPosition), 0;
  FileRec rec = directory_->Item(h->ItemNo);
  const uint8_t encryption = rec.HasPassword() || page_file_->Encrypted() ? 1 : 0;
  const std::string key = rec.HasPassword() ? h->Key : std::string();
  // Starting past the end leaves a gap. Old bytes behind the end in the last page would show up in
  // it once the size grows, so they are zeroed first; if that fails, nothing is written.
  if (h->Position > rec.Size()) {
    if (const auto failure = CatchStorageError([&] { ZeroTail(rec, encryption, key); })) {
      last_error_ = failure.code;
      return 0;
    }
  }
  TIntegerArray pages;
  int32_t fresh_from = INT32_MAX;
  // May append pages and change rec. fresh_from receives the index of the first appended page and
  // otherwise keeps INT32_MAX, which makes TransferPages treat each page as holding data.
  if (const auto failure = CatchStorageError(
          [&] { file_maps_->GetPageRange(rec, true, pages, h->Position, count, &fresh_from); }))
    return Report(failure), 0;
  const auto first_index = int32_t(h->Position / page_file_->PageDataSize());
  const int32_t done = TransferPages(pages, h->Position, count, true,
                                     const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)),
                                     encryption, key, first_index, fresh_from);
  // Saved here and restored at the end, so the caller sees the code of the transfer whatever the
  // directory update and the cut do in between.
  const int32_t error = last_error_;
  h->Position += done;
  // Grows the size only over bytes that arrived: with size 2300, a write at 2000 that moves 1000
  // bytes gives 3000. Overwriting inside the file leaves the size alone.
  if (h->Position > rec.Size()) rec.SetSize(h->Position);
  rec.SetWritten(NowAsFileTime());
  directory_->WriteItem(h->ItemNo, rec);
  // Must follow the new size, which decides how many pages are kept.
  if (done < count) CutToSize(h->ItemNo, rec);
  last_error_ = error;
  return done;
}

// A target past the end is accepted and changes no size; the file grows only when FileWrite stores
// something there. A negative target is refused and leaves the old position in place.
int64_t TSoloFileSystem::FileSeek(int32_t handle, base::TSeekOrigin origin, int64_t offset) {
  TUserFileHandle* h = FindHandle(handle);
  if (!h) return 0;
  int64_t position = h->Position;
  if (origin == base::TSeekOrigin::soBeginning)
    position = offset;
  else if (origin == base::TSeekOrigin::soCurrent)
    position += offset;
  else if (origin == base::TSeekOrigin::soEnd)
    position = directory_->Item(h->ItemNo).Size() + offset;
  if (position < 0) return Refuse(errBadPosition);
  h->Position = position;
  return position;
}

int64_t TSoloFileSystem::FileGetSize(int32_t handle) {
  TUserFileHandle* h = FindHandle(handle);
  return h ? directory_->Item(h->ItemNo).Size() : errHandleNotOpen;
}

int64_t TSoloFileSystem::FileSetSize(int32_t handle, int64_t new_size) {
  TUserFileHandle* h = FindHandle(handle);
  if (!h) return errHandleNotOpen;
  if (!Writable(*h)) return Refuse(errWriteRefused);
  if (new_size < 0) return Refuse(errBadPosition);
  last_error_ = 0;
  FileRec rec = directory_->Item(h->ItemNo);
  const int32_t item = h->ItemNo;
  // Growing exposes the bytes behind the old end, so they are zeroed before the new size is
  // stored.
  if (new_size > rec.Size()) {
    if (const auto failure = CatchStorageError([&] {
          ZeroTail(rec, rec.HasPassword() || page_file_->Encrypted() ? 1 : 0,
                   rec.HasPassword() ? h->Key : std::string());
        }))
      return Refuse(failure.code);
  }
  bool stored = false;
  // Stores the entry with its new size and time from the record SetFileSize hands over. Passing it
  // as a callback lets SetFileSize choose the moment when the entry changes.
  const auto commit = [&](const FileRec& cut) {
    FileRec entry = cut;
    entry.SetSize(new_size);
    entry.SetWritten(NowAsFileTime());
    directory_->WriteItem(item, entry);
    stored = true;
  };
  if (const auto failure =
          CatchStorageError([&] { file_maps_->SetFileSize(rec, true, new_size, INT32_MAX, commit); }))
    return Report(failure);
  // Covers the case where SetFileSize finished without calling commit; the new size still has to
  // reach the directory.
  if (!stored) commit(rec);
  // The position moves to the new end, whether the file grew or shrank.
  h->Position = new_size;
  return new_size;
}

void TSoloFileSystem::Flush() { page_file_->Flush(); }

bool TSoloFileSystem::DeleteFile(const std::string& file_name) {
  if (read_only_) return Refuse(errWriteRefused), false;
  const int32_t item = directory_->FindItem(file_name);
  // A missing or open file gives false without setting a code.
  if (item < 0 || directory_->GetOpenCount(item) > 0) return false;
  FileRec rec = directory_->Item(item);
  TIntegerArray pages;
  const int32_t first = rec.FirstMapPageNo();
  if (first != -1) {
    // The pages are listed now because the map is found through the entry's first map page, which
    // is cleared below. The map pages themselves are freed along with the data pages.
    const TFileMapsPtr maps = file_maps_->GetMaps(rec);
    pages = maps->data_pages;
    pages.insert(pages.end(), maps->map_pages.begin(), maps->map_pages.end());
  }
  const uint64_t now = NowAsFileTime();
  rec.SetDeleted(true);
  rec.SetWritten(now);
  rec.SetAccessed(now);
  rec.SetSize(0);
  rec.SetFirstMapPageNo(-1);
  // The entry lets go of its pages before they become free.
  directory_->WriteItem(item, rec);
  if (first != -1) {
    // The map is dropped under its old first page before that page can be given to another file.
    file_maps_->Forget(first);
    free_space_->FreePages(pages);
  }
  return true;
}

bool TSoloFileSystem::RenameFile(const std::string& old_name, const std::string& new_name) {
  if (read_only_) return Refuse(errWriteRefused), false;
  bool renamed = false;
  // False can also come without a storage failure, when RenameItem itself declines; no code is set
  // then.
  if (const auto failure =
          CatchStorageError([&] { renamed = directory_->RenameItem(old_name, new_name); }))
    Report(failure);
  return renamed;
}

bool TSoloFileSystem::FileExists(const std::string& file_name) const {
  return directory_->FindItem(file_name) >= 0;
}

int32_t TSoloFileSystem::FindFirst(const std::string& path, int32_t attr, TSearchRec& sr) {
  return directory_->FindFirst(path, attr, sr);
}

int32_t TSoloFileSystem::FindNext(TSearchRec& sr) { return directory_->FindNext(sr); }

void TSoloFileSystem::FindClose(TSearchRec& sr) { directory_->FindClose(sr); }

bool TSoloFileSystem::ForceDirectories(const std::string& path) {
  if (read_only_) return Refuse(errWriteRefused), false;
  bool made = false;
  if (const auto failure = CatchStorageError([&] { made = directory_->ForceDirectories(path); }))
    return Report(failure), false;
  if (!made) last_error_ = 0;  // a path that cannot be made has no code
  return made;
}

bool TSoloFileSystem::DirectoryExists(const std::string& path) {
  return directory_->DirectoryExists(path);
}

int64_t TSoloFileSystem::GetContainerSize() const { return page_file_->File().GetSize(); }

bool CheckSoloFilePassword(const std::string& file_name, const std::string& password) {
  try {
    TPageFileManager probe(file_name, omRead, {.password = password});
    if (!probe.Encrypted()) return true;
    // The same two tests as in the constructor, made on the page file alone, without building the
    // other layers.
    return probe.PasswordAccepted() && DataKeyOpensDirectory(probe);
  } catch (const std::exception&) {  // a probe answers, it never raises
    return false;
  }
}

bool IsSoloFileEncrypted(const std::string& file_name) {
  try {
    // Opened without a password, since the encrypted flag can be read without one.
    TPageFileManager probe(file_name, omRead);
    return probe.Encrypted();
  } catch (const std::exception&) {  // a probe answers, it never raises
    return false;
  }
}

}  // namespace storage
