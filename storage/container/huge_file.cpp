/*
 * Presents a chain of size-limited part files, or memory images of them, as one stream addressed
 * by a logical position. Each part carries a header with a signature, the part size and the name
 * of the next part; part 0 may have other bytes before its header, counted in base_offset_. Open
 * walks that chain and fills parts_, after which Map and its helpers turn a logical position into
 * a part and a place inside it. Growth appends parts through AddPart and shrinking removes them
 * through DeleteLastPartFile, both keeping the name links in step with parts_. For disk files,
 * RenameFile and DeleteFile follow the links in the files themselves instead of parts_.
 */
#include "storage/container/huge_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/le_bytes.h"
#include "storage/container/container_signature.h"
#include "storage/container/storage_error.h"

namespace storage {

namespace {

constexpr int64_t kScanBlock = 65535;
// A container header must follow the part header; a match needs both
// signatures, 288 bytes from the place.
constexpr int64_t kContainerProbe = kPartHeaderSize + 8;

// Expects a buffer already sized by ReadHeaderAt; the length is not checked here.
bool HasPartSignature(const std::vector<uint8_t>& header) {
  return std::memcmp(header.data(), PartSignature().data(), kSignatureSize) == 0;
}

// The next-part name, or false when the field holds no terminator.
bool ParseNextName(const std::vector<uint8_t>& header, std::string& name) {
  const auto* field = reinterpret_cast<const char*>(header.data() + 16);
  const void* end = std::memchr(field, 0, kNextFileNameSize);
  // Without a terminator the end of the name is unknown. An empty name is a success and marks the
  // last part, so callers must tell the two cases apart.
  if (end == nullptr) return false;
  name.assign(field, static_cast<const char*>(end));
  return true;
}

}  // namespace

// ---- names ----

bool IsValidNextPartName(const std::string& part0_name, const std::string& next_name) {
  // The strict length test also refuses part 0's own name, which would make the chain point back
  // to its start.
  if (part0_name.empty() || next_name.size() > 255 || next_name.size() <= part0_name.size())
    return false;
  if (next_name.compare(0, part0_name.size(), part0_name) != 0) return false;
  // Only digits may follow the name of part 0: for "data" the name "data12" passes, "data" and
  // "data1x" do not. A suffix of digits also cannot lead into another directory.
  return std::all_of(next_name.begin() + static_cast<std::ptrdiff_t>(part0_name.size()),
                     next_name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t GetMaxFileSize(const std::string& file_name) {
  return base::MaxFileSizeOfVolume(file_name);
}

// ---- TSoloHugeFile ----

TSoloHugeFile::TSoloHugeFile(std::string file_name, bool read_only, bool exclusive,
                             bool in_memory, int64_t part_size, TPartFileFactory factory)
    : file_name_(std::move(file_name)),
      exclusive_(exclusive),
      read_only_(read_only),
      in_memory_(in_memory),
      part_size_(part_size),
      factory_(std::move(factory)) {
  // A size of -1 asks for the largest file the volume can hold, and any result not above zero
  // falls back to 2147483647. The value matters for new files only, since OpenParts replaces it
  // with the size stored in part 0.
  if (part_size_ == -1) part_size_ = GetMaxFileSize(file_name_);
  if (part_size_ <= 0) part_size_ = 2147483647;
  part_data_size_ = part_size_ - kPartHeaderSize;
  if (part_data_size_ < 100)
    base::Fail("File part size is too small. Minimal part size is " + std::to_string(kMinPartSize));
}

TSoloHugeFile::~TSoloHugeFile() {
  // Close keeps the parts of an in-memory file for a later Open, so the flag is dropped first to
  // make it release them.
  in_memory_ = false;
  Close();
}

std::string TSoloHugeFile::Directory() const { return base::ExtractFilePath(file_name_); }

std::vector<uint8_t> TSoloHugeFile::MakePartHeader(const std::string& next_name) const {
  // Layout: signature at 0, part size at 8, next name from 16 on. The buffer starts zeroed and the
  // copy stops one byte short of the field, so the terminator ParseNextName looks for is there.
  std::vector<uint8_t> header(kPartHeaderSize, 0);
  std::memcpy(header.data(), PartSignature().data(), kSignatureSize);
  base::le::PutI64(header.data() + 8, part_size_);
  std::memcpy(header.data() + 16, next_name.data(),
              std::min<size_t>(next_name.size(), kNextFileNameSize - 1));
  return header;
}

std::unique_ptr<TSoloAbstractFile> TSoloHugeFile::NewPart(const std::string& name,
                                                          bool disk_only) const {
  // disk_only lets OpenParts reach the stored file even in memory mode, to load its content.
  if (in_memory_ && !disk_only)
    return std::make_unique<TSoloMemoryFile>(name, read_only_, exclusive_);
  if (factory_) return factory_(name, read_only_, exclusive_);
  return std::make_unique<TSoloDiskFile>(name, read_only_, exclusive_);
}

TSoloHugeFile::Place TSoloHugeFile::Map(int64_t pos) const {
  // The bytes before part 0's header use up part of its capacity, so they are added before
  // dividing. With 1000 data bytes per part and a base of 100, position 950 becomes 1050, which is
  // part 1, offset 50.
  const int64_t shifted = pos + base_offset_;
  Place place{shifted / part_data_size_, shifted % part_data_size_};
  // In part 0 the offset counts from the first data byte, so the base comes off again: in the same
  // example position 50 gives 150, then offset 50.
  if (place.part == 0) place.offset -= base_offset_;
  return place;
}

int64_t TSoloHugeFile::PhysicalOffset(const Place& place) const {
  // Inverse of the base removal in Map: offset 50 in part 0 with a base of 100 lies at 150 plus
  // the header size.
  return place.offset + kPartHeaderSize + (place.part == 0 ? base_offset_ : 0);
}

int64_t TSoloHugeFile::Room(const Place& place) const {
  // Data bytes from this place to the end of the part. With 1000 data bytes per part and a base of
  // 100, part 0 holds 900, so offset 50 leaves 850. Read and Write cap each step with this to stay
  // inside one part.
  return part_data_size_ - place.offset - (place.part == 0 ? base_offset_ : 0);
}

bool TSoloHugeFile::ReadHeaderAt(TSoloAbstractFile& part, int64_t offset,
                                 std::vector<uint8_t>& header) {
  // Filled with zeros at full size even on failure, so a caller can index the buffer whatever the
  // result.
  header.assign(kPartHeaderSize, 0);
  if (part.GetSize() - offset < kPartHeaderSize) return false;
  part.SetPosition(offset);
  return part.Read(header.data(), kPartHeaderSize) == kPartHeaderSize;
}

bool TSoloHugeFile::IsContainerAt(TSoloAbstractFile& part, int64_t offset) {
  // The position is put back on either outcome, so the probe leaves no trace for the scan around
  // it.
  const int64_t remembered = part.GetPosition();
  bool found = false;
  if (part.GetSize() - offset >= kContainerProbe) {
    uint8_t probe[kContainerProbe];
    part.SetPosition(offset);
    found = part.Read(probe, kContainerProbe) == kContainerProbe &&
            std::memcmp(probe, PartSignature().data(), kSignatureSize) == 0 &&
            std::memcmp(probe + kPartHeaderSize, ContainerSignature().data(), kSignatureSize) == 0;
  }
  part.SetPosition(remembered);
  return found;
}

// Successive blocks overlap by three bytes, so a "SOLO" that straddles two
// blocks is still seen and every offset is tested once.
void TSoloHugeFile::FindBase(TSoloAbstractFile& part) {
  // Stays 0 when no match is found, and the caller then looks for the header at the start of the
  // file.
  base_offset_ = 0;
  const int64_t size = part.GetSize();
  std::vector<uint8_t> block(kScanBlock);
  const char* const signature = PartSignature().data();
  for (int64_t start = 0; start < size;) {
    part.SetPosition(start);
    const int32_t n = part.Read(block.data(), static_cast<int32_t>(kScanBlock));
    if (n <= 0) break;
    for (int32_t k = 0; k + 4 <= n; ++k) {
      if (std::memcmp(block.data() + k, signature, 4) == 0 &&
          IsContainerAt(part, start + k)) {
        base_offset_ = start + k;
        part.SetPosition(0);
        return;
      }
    }
    // With three bytes or fewer the next start would not advance and the loop would not end.
    if (start + n >= size || n <= 3) break;
    // A full first block covers offsets 0 to 65534 and tests starts up to 65531, so the next block
    // begins at 65532.
    start += n - 3;
  }
  part.SetPosition(0);
}

bool TSoloHugeFile::OpenParts() {
  const std::string dir = Directory();
  const std::string part0_name = base::ExtractFileName(file_name_);
  // Names already followed, so that a chain leading back to an earlier part ends instead of
  // looping.
  std::set<std::string> visited;
  for (std::string name = part0_name;; ) {
    visited.insert(name);
    const std::string path = dir + name;
    std::unique_ptr<TSoloAbstractFile> part;
    if (in_memory_) {
      // Memory mode reads the whole part from disk into a memory file; the disk object lives only
      // for this copy.
      auto disk = NewPart(path, true);
      if (!disk->Open(false)) return false;
      part = std::make_unique<TSoloMemoryFile>(path, read_only_, exclusive_);
      part->Open(true);
      part->CopyFrom(*disk, 0);
      part->SetPosition(0);
    } else {
      part = NewPart(path, false);
      if (!part->Open(false)) return false;
    }
    const bool first = parts_.empty();
    if (first) FindBase(*part);
    std::vector<uint8_t> header;
    if (!ReadHeaderAt(*part, first ? base_offset_ : 0, header) || !HasPartSignature(header))
      return false;
    if (first) {
      // The stored size governs the whole chain, because Map must divide by the size the parts
      // were written with.
      part_size_ = base::le::I64(header.data() + 8);
      part_data_size_ = part_size_ - kPartHeaderSize;
      // The base bytes must leave room for data in part 0.
      if (part_size_ < kMinPartSize || part_data_size_ <= base_offset_) return false;
    }
    std::string next;
    const bool terminated = ParseNextName(header, next);
    const int64_t part_file_size = part->GetSize();
    // Added before the link is checked, so a broken chain still leaves the parts up to here for
    // Open with accept_partial. A part whose header fails is not added.
    parts_.push_back(std::move(part));
    if (terminated && next.empty()) return true;
    // A part with a successor must be full, since Map assumes that each part before the last holds
    // its whole share of data.
    if (!terminated || part_file_size < part_size_) return false;
    // A name that is not ours, or one seen before, ends the chain here.
    if (!IsValidNextPartName(part0_name, next) || visited.count(next) != 0) return false;
    name = next;
  }
}

bool TSoloHugeFile::Open(bool create, bool accept_partial) {
  if (is_open_) base::Fail("TSoloHugeFile.InternalOpen - File is already open.");
  // The parts of an in-memory file survive Close, so opening again only rewinds.
  if (in_memory_ && !create && !parts_.empty()) {
    position_ = 0;
    is_open_ = true;
    return true;
  }
  if (!parts_.empty()) base::Fail("TSoloHugeFile.InternalOpen - File was not closed.");
  bool result = false;
  if (create) {
    // The result is ignored, as there may be no old file to delete.
    DeleteFile();
    // DeleteFile may have set this from the old file; a new part 0 has nothing before its header.
    base_offset_ = 0;
    // Open answers whether the file is there; why it is not is the caller's
    // message.
    try {
      AddPart();
      result = true;
    } catch (const base::Exception&) {
    }
    size_ = 0;
  } else {
    const bool whole = OpenParts();
    if ((whole || accept_partial) && !parts_.empty()) {
      // Each part contributes its length less its header, and part 0 also less the bytes before
      // its header. Parts of 1280 and 500 bytes with 280-byte headers and a base of 100 give 1000
      // + 220 - 100 = 1120.
      size_ = -base_offset_;
      for (auto& part : parts_) size_ += part->GetSize() - kPartHeaderSize;
      result = true;
    } else {
      parts_.clear();
    }
  }
  if (!result) parts_.clear();
  position_ = 0;
  is_open_ = result;
  return result;
}

void TSoloHugeFile::Close() {
  // An in-memory file keeps its content and size here, because the parts are its only copy.
  if (!in_memory_) {
    parts_.clear();
    size_ = 0;
  }
  position_ = 0;
  is_open_ = false;
}

void TSoloHugeFile::Flush() {
  for (auto& part : parts_) part->Flush();
}

std::string TSoloHugeFile::NextPartName(size_t index) const {
  // Counts up from the part's index until a name is free both in parts_ and on disk: the second
  // part of "data" is "data1", or "data2" if "data1" exists. The digits keep the name acceptable
  // to IsValidNextPartName.
  for (int64_t k = static_cast<int64_t>(index);; ++k) {
    const std::string name = file_name_ + std::to_string(k);
    const bool taken = std::any_of(parts_.begin(), parts_.end(),
                                   [&](const auto& part) { return part->FileName() == name; });
    if (!taken && !base::FileExists(name)) return name;
  }
}

void TSoloHugeFile::WriteNextName(size_t part, const std::string& next_name) {
  // Rewrites the whole header, and an empty name marks the part as last. This moves the part's own
  // position, which Read and Write set anew before each access.
  const auto header = MakePartHeader(next_name);
  TSoloAbstractFile& file = *parts_[part];
  file.SetPosition(HeaderOffset(part));
  file.WriteBuffer(header.data(), kPartHeaderSize);
}

void TSoloHugeFile::AddPart() {
  const size_t n = parts_.size();
  const std::string name = n == 0 ? file_name_ : NextPartName(n);
  const std::string refusal = "TSoloHugeFile.SetSize - Cannot create part " + name;
  auto part = NewPart(name, false);
  if (!part->Open(true)) base::Fail(refusal);
  try {
    const auto header = MakePartHeader();
    part->SetPosition(HeaderOffset(n));
    part->WriteBuffer(header.data(), kPartHeaderSize);
    // The new file has its header before the previous part names it, so the link does not lead to
    // a file without one.
    if (n > 0) WriteNextName(n - 1, base::ExtractFileName(name));
  } catch (const base::Exception&) {
    // The file object is released before its file is deleted.
    part.reset();
    if (!in_memory_) base::DeleteFile(name);
    base::Fail(refusal);
  }
  parts_.push_back(std::move(part));
}

void TSoloHugeFile::DeleteLastPartFile() {
  // Part 0 is the file itself and is not removed this way.
  if (parts_.size() < 2) base::Fail("TSoloHugeFile.DeleteLastPartFile - No parts to delete.");
  const std::string name = parts_.back()->FileName();
  parts_.pop_back();
  if (!in_memory_) base::DeleteFile(name);
  // The part that is now last must stop naming the deleted one, or the next Open would look for
  // it.
  WriteNextName(parts_.size() - 1, std::string());
}

void TSoloHugeFile::SetSize(int64_t new_size) {
  if (new_size < 0) base::Fail("TSoloHugeFile.SetSize - Size < 0.");
  if (parts_.empty()) base::Fail("TSoloHugeFile.SetSize - File is not open.");
  const int64_t old_size = size_;
  // An exact fill maps to the start of the following part: if part 0 holds 900 bytes, size 900 is
  // part 1, offset 0, and growing to it creates a part with only a header. Write adds such a part
  // only when there are more bytes to store.
  const Place place = Map(new_size);
  if (new_size > size_) {
    // A failed growth gives back what it took, so the parts keep describing
    // the old size.
    TRollback give_back([&] {
      const Place old_place = Map(old_size);
      while (static_cast<int64_t>(parts_.size()) - 1 > old_place.part) DeleteLastPartFile();
      parts_[static_cast<size_t>(old_place.part)]->SetSize(PhysicalOffset(old_place));
    });
    while (static_cast<int64_t>(parts_.size()) - 1 < place.part) {
      // The last part is extended to full size before another follows, as OpenParts refuses a
      // short part that has a successor.
      parts_.back()->SetSize(part_size_);
      AddPart();
    }
    parts_[static_cast<size_t>(place.part)]->SetSize(PhysicalOffset(place));
    give_back.Keep();
  } else if (new_size < size_) {
    while (static_cast<int64_t>(parts_.size()) - 1 > place.part) DeleteLastPartFile();
    // Later parts are gone by now, so what remains is to cut this one at the new end.
    parts_[static_cast<size_t>(place.part)]->SetSize(PhysicalOffset(place));
  }
  size_ = new_size;
  // Moves the position to the new end, which Write relies on when it fills a gap.
  position_ = new_size;
}

int64_t TSoloHugeFile::Seek(int64_t offset, base::TSeekOrigin origin) {
  int64_t pos = position_;
  if (origin == base::TSeekOrigin::soBeginning) {
    if (offset < 0) base::Fail("TSoloHugeFile.Seek - Offset < 0 from file beginning.");
    pos = offset;
  } else if (origin == base::TSeekOrigin::soCurrent) {
    pos += offset;
  } else if (origin == base::TSeekOrigin::soEnd) {
    pos = size_ + offset;
  }
  // Only the lower bound is enforced. A position past the end is accepted: Read then fails, while
  // Write first extends the file to it.
  if (pos < 0) base::Fail("TSoloHugeFile.Seek - Offset < 0 from file beginning.");
  position_ = pos;
  return position_;
}

int32_t TSoloHugeFile::Read(void* buffer, int32_t count) {
  if (position_ > size_) base::Fail("TSoloHugeFile.Read - Stream read error.");
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const Place place = Map(position_);
    // Reached when the data ends exactly at the end of the last part, where Map names a part that
    // does not exist.
    if (place.part >= static_cast<int64_t>(parts_.size())) break;
    const auto want = static_cast<int32_t>(std::min<int64_t>(Room(place), count - done));
    TSoloAbstractFile& part = *parts_[static_cast<size_t>(place.part)];
    part.SetPosition(PhysicalOffset(place));
    const int32_t got = part.Read(out + done, want);
    if (got <= 0) break;
    done += got;
    position_ += got;
    // A short read means the end of the data, so the next part is not tried.
    if (got < want) break;
  }
  return done;
}

int32_t TSoloHugeFile::ReadAt(int64_t position, void* buffer, int32_t count) const {
  // Unlike Read, a position past the end yields 0 instead of an exception.
  if (position < 0 || position > size_) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    // Works from the argument alone and leaves position_ untouched, as well as avoiding
    // SetPosition on the part.
    const Place place = Map(position + done);
    if (place.part >= static_cast<int64_t>(parts_.size())) break;
    const auto want = static_cast<int32_t>(std::min<int64_t>(Room(place), count - done));
    TSoloAbstractFile& part = *parts_[static_cast<size_t>(place.part)];
    const int32_t got = part.ReadAt(PhysicalOffset(place), out + done, want);
    if (got <= 0) break;
    done += got;
    if (got < want) break;
  }
  return done;
}

bool TSoloHugeFile::ConcurrentReads() const {
  // The answer needs every part to agree; the empty case is ruled out first because all_of is true
  // for no parts.
  return !parts_.empty() && std::all_of(parts_.begin(), parts_.end(),
                                        [](const auto& part) { return part->ConcurrentReads(); });
}

int32_t TSoloHugeFile::Write(const void* buffer, int32_t count) {
  if (count <= 0 || parts_.empty()) return 0;
  // Writing past the end first grows the file up to the position.
  if (position_ > size_) {
    const int64_t target = position_;
    SetSize(target);
    if (position_ != target) return 0;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const Place place = Map(position_);
    if (place.part >= static_cast<int64_t>(parts_.size())) {
      // Write answers the bytes written: a part that cannot be added ends it.
      try {
        AddPart();
      } catch (const base::Exception&) {
        break;
      }
    }
    if (place.part >= static_cast<int64_t>(parts_.size())) break;
    const auto want = static_cast<int32_t>(std::min<int64_t>(Room(place), count - done));
    TSoloAbstractFile& part = *parts_[static_cast<size_t>(place.part)];
    part.SetPosition(PhysicalOffset(place));
    // A negative result counts as nothing written, so the totals cannot go backwards.
    const int32_t wrote = std::max(0, part.Write(in + done, want));
    done += wrote;
    position_ += wrote;
    // Overwriting inside the file leaves the size alone; only bytes past the old end raise it.
    size_ = std::max(size_, position_);
    if (wrote < want) break;
  }
  return done;
}

void TSoloHugeFile::ReadBuffer(void* buffer, int32_t count) {
  // Turns a short count into an exception, for callers that need all the bytes; the bytes read
  // until then have already moved the position.
  if (count != 0 && Read(buffer, count) != count)
    base::Fail("TSoloHugeFile.ReadBuffer - Stream read error");
}

void TSoloHugeFile::WriteBuffer(const void* buffer, int32_t count) {
  if (count != 0 && Write(buffer, count) != count)
    base::Fail("TSoloHugeFile.WriteBuffer - Stream write error");
}

bool TSoloHugeFile::RenameFile(const std::string& new_file_name) {
  const std::string old_name = base::ExtractFileName(file_name_);
  const std::string new_name = base::ExtractFileName(new_file_name);
  const std::string dir = Directory();
  if (in_memory_) {
    if (parts_.empty()) base::Fail("TSoloHugeFile.RenameFile - No memory files exist.");
    // Only part 0 is renamed before the loop. Each pass then renames the part that the current
    // header names and stores the new name in that header.
    parts_[0]->SetFileName(dir + new_name);
  } else if (!base::RenameFileNoReplace(file_name_, dir + new_name)) {
    return false;
  }
  file_name_ = dir + new_name;
  std::string current = new_name;
  for (size_t index = 0;; ++index) {
    std::unique_ptr<TSoloAbstractFile> disk;
    TSoloAbstractFile* part = nullptr;
    if (in_memory_) {
      if (index >= parts_.size()) return false;
      part = parts_[index].get();
    } else {
      disk = std::make_unique<TSoloDiskFile>(dir + current, read_only_, exclusive_);
      if (!disk->Open(false)) return false;
      part = disk.get();
      // The header of part 0 may lie behind other bytes, so its place is searched again in the
      // file just opened.
      if (index == 0) FindBase(*part);
    }
    const int64_t header_at = index == 0 ? base_offset_ : 0;
    std::vector<uint8_t> header;
    std::string next;
    if (!ReadHeaderAt(*part, header_at, header) || !HasPartSignature(header) ||
        !ParseNextName(header, next))
      return false;
    if (next.empty()) return true;
    // The stored links still carry the old name, so they are checked against that, which also
    // makes the substr below valid.
    if (!IsValidNextPartName(old_name, next)) return false;
    // Keeps the number and swaps the stem: renaming "data" to "copy" turns "data2" into "copy2".
    const std::string new_next = new_name + next.substr(old_name.size());
    if (in_memory_) {
      if (index + 1 < parts_.size()) parts_[index + 1]->SetFileName(dir + new_next);
    } else if (!base::RenameFileNoReplace(dir + next, dir + new_next)) {
      return false;
    }
    std::memset(header.data() + 16, 0, kNextFileNameSize);
    std::memcpy(header.data() + 16, new_next.data(), new_next.size());
    part->SetPosition(header_at);
    if (part->Write(header.data(), kPartHeaderSize) != kPartHeaderSize) {
      // The header still should name the old file, so the next part gets its old name back.
      if (!in_memory_) base::RenameFileNoReplace(dir + new_next, dir + next);
      return false;
    }
    current = new_next;
  }
}

bool TSoloHugeFile::DeleteFile() {
  if (in_memory_) {
    parts_.clear();
    size_ = 0;
    return true;
  }
  const std::string dir = Directory();
  const std::string part0_name = base::ExtractFileName(file_name_);
  std::set<std::string> visited;
  for (std::string name = part0_name;;) {
    visited.insert(name);
    TSoloDiskFile part(dir + name, read_only_, exclusive_);
    if (!part.Open(false)) return false;
    const bool first = visited.size() == 1;
    int64_t header_at = 0;
    if (first) {
      FindBase(part);
      header_at = base_offset_;
    }
    std::vector<uint8_t> header;
    // The header is kept in memory, so the link can be followed after the file is gone.
    const bool is_part = ReadHeaderAt(part, header_at, header) && HasPartSignature(header);
    part.Close();
    // Only files that carry a part header are deleted.
    if (!is_part) return !first;
    if (!base::DeleteFile(dir + name)) return false;
    std::string next;
    if (!ParseNextName(header, next) || next.empty()) return true;
    // A link to a foreign or repeated name ends the walk with success, leaving that file alone.
    if (!IsValidNextPartName(part0_name, next) || visited.count(next) != 0) return true;
    name = next;
  }
}

}  // namespace storage
