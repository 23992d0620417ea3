/*
 * Turns the container stream into numbered pages: page 0 holds a sealed header, and the pages
 * after it carry a small header, a checksum and optional encryption. Data is encrypted before it
 * is checksummed, so reading tests the stored bytes first and decrypts them second. Single pages
 * go through ReadPage and WritePage; runs of page images go through SealPages, OpenPages and
 * ReadPages, which divide their work through RunPages. The constructor settles page size and data
 * key first, because offsets, buffer sizes and the default cipher key depend on them. Calls that
 * seek share the one stream position and must not overlap.
 */
#include "storage/container/page_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/base/cpu.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/le_bytes.h"
#include "platform/base/memory.h"
#include "storage/container/container_signature.h"
#include "storage/crypto/password_header.h"
#include "storage/crypto/rijndael.h"

#if TARVEL_X86 && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace storage {

namespace {

// Checksum type 0 (XOR of the LE 32-bit words), 64 bytes at a time: word i
// lands in lane i mod 4 of the vector sums, and XOR does not care about
// order, so the lanes fold into the 32-bit sum. With dest, the bytes are
// copied there in the same pass.
uint32_t XorChecksumCopy(const uint8_t* src, uint8_t* dest, int32_t size) {
  int32_t i = 0;
  uint32_t sum = 0;
#if TARVEL_X86 && defined(__SSE2__)
  __m128i a = _mm_setzero_si128(), b = a, c = a, e = a;
  // Only whole 64-byte blocks are taken here. With size 100 this loop handles 64 bytes, the memcpy
  // below copies the other 36, and the word loop adds their 9 words. Without SSE2 i stays 0 and
  // those two steps do everything.
  for (; i + 64 <= size; i += 64) {
    const auto* in = reinterpret_cast<const __m128i*>(src + i);
    // The unaligned load and store forms are needed because page data and caller buffers may start
    // at any address.
    const __m128i w0 = _mm_loadu_si128(in), w1 = _mm_loadu_si128(in + 1);
    const __m128i w2 = _mm_loadu_si128(in + 2), w3 = _mm_loadu_si128(in + 3);
    if (dest) {
      auto* out = reinterpret_cast<__m128i*>(dest + i);
      _mm_storeu_si128(out, w0);
      _mm_storeu_si128(out + 1, w1);
      _mm_storeu_si128(out + 2, w2);
      _mm_storeu_si128(out + 3, w3);
    }
    a = _mm_xor_si128(a, w0);
    b = _mm_xor_si128(b, w1);
    c = _mm_xor_si128(c, w2);
    e = _mm_xor_si128(e, w3);
  }
  // _mm_store_si128 requires a 16-byte aligned target, hence the alignas.
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_xor_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, e)));
  sum = lanes[0] ^ lanes[1] ^ lanes[2] ^ lanes[3];
#endif
  // This must run before the word loop, which advances i. It copies the whole remainder, including
  // a tail shorter than one word.
  if (dest) std::memcpy(dest + i, src + i, size_t(size - i));
  for (; i + 4 <= size; i += 4) sum ^= base::le::U32(src + i);
  return sum;
}

uint32_t XorChecksum(const uint8_t* data, int32_t size) { return XorChecksumCopy(data, nullptr, size); }

uint32_t PageChecksum(const uint8_t* data, int32_t size, uint8_t type) {
  return type == 0 ? XorChecksum(data, size) : storage::ComputeChecksum(data, size, type);
}

// A checksum type above 1 counts as holding without any comparison, so only types 0 and 1 can lead
// to errPageChecksum.
bool PageChecksumHolds(const uint8_t* data, int32_t size, uint8_t type, uint32_t expected) {
  return type > 1 || PageChecksum(data, size, type) == expected;
}

constexpr uint8_t kVersion211[4] = {0x3D, 0x0A, 0x07, 0x40};

}  // namespace

// ---- TSoloHeader ----

int32_t TSoloHeader::Get(int offset) const { return base::le::I32(bytes_.data() + offset); }
// A setter changes the bytes alone and leaves the stored checksum stale until Seal runs;
// TPageFileManager::SaveHeader seals before each write.
void TSoloHeader::Set(int offset, int32_t value) {
  base::le::PutI32(bytes_.data() + offset, value);
}

// The sum starts at byte 12, past the signature and the checksum field, so storing the result at
// byte 8 does not change what it covers.
uint32_t TSoloHeader::ComputeChecksum() const {
  return storage::ComputeChecksum(bytes_.data() + 12, kSoloHeaderSize - 12, 0);
}

bool TSoloHeader::Valid() const {
  return std::memcmp(bytes_.data(), ContainerSignature().data(), kSignatureSize) == 0 &&
         base::le::U32(bytes_.data() + 8) == ComputeChecksum();
}

void TSoloHeader::Seal() { base::le::PutU32(bytes_.data() + 8, ComputeChecksum()); }

// The counts not set here stay 0 from the zeroed array. The total page count starts at 1 for page
// 0 itself, and the first extent page is 1, the value CheckGeometry insists on. A caller that
// changes the header afterwards has to seal it again.
TSoloHeader TSoloHeader::Make(int32_t page_size, int32_t extent_size) {
  TSoloHeader header;
  std::memcpy(header.bytes_.data(), ContainerSignature().data(), kSignatureSize);
  std::memcpy(header.bytes_.data() + 12, kVersion211, 4);
  header.Set(16, page_size);
  header.Set(20, extent_size);
  header.Set(24, 1);
  header.Set(48, 1);
  header.Seal();
  return header;
}

// ---- TPageFileManager ----

TPageFileManager::TPageFileManager(const std::string& file_name, uint16_t mode,
                                   TContainerOptions options)
    : file_name_(file_name), in_memory_(options.in_memory), password_(options.password) {
  const std::string& password = options.password;
  const int32_t page_size = options.page_size;
  const int32_t extent_size = options.extent_page_count;
  // These limits apply to the options in both modes, even though an existing file later takes its
  // page and extent size from its own header.
  if (page_size < kMinPageSize)
    base::Fail("TPageFileManager.Create - page size should be >= " + std::to_string(kMinPageSize) +
               "bytes .");
  if (page_size > kMaxPageSize)
    base::Fail("TPageFileManager.Create - page size should be <= " + std::to_string(kMaxPageSize) +
               "bytes .");
  if (extent_size < 1)
    base::Fail("TPageFileManager.Create - extent page count should be >= 1 Page.");
  if (extent_size > kMaxExtentSize)
    base::Fail("TPageFileManager.Create - extent page count should be <= " +
               std::to_string(kMaxExtentSize) + " Page.");
  if (mode == omCreate) {
    read_only_ = false;
    exclusive_ = true;
    file_ = std::make_unique<TSoloHugeFile>(file_name, false, true, in_memory_, options.part_size,
                                            std::move(options.factory));
    if (!file_->Open(true, false))
      base::Fail("TPageFileManager.Create - cannot create file \"" + file_name + "\"");
    header_ = TSoloHeader::Make(page_size, extent_size);
    // The password header is filled in before SaveHeader below, because it lies inside the range
    // the header checksum covers.
    if (!password.empty()) {
      header_.SetEncrypted(true);
      MakePasswordHeader(header_.PasswordHeader(), password, options.question, options.answer);
    }
    // The stream grows to exactly one page, matching the total page count of 1 set by Make, before
    // the header is written into it.
    file_->SetSize(page_size);
    SaveHeader();
  } else {
    // Read-only depends on the two low mode bits alone; the share bits are tested separately on
    // the next line.
    read_only_ = (mode & 3) == omRead;
    exclusive_ = (mode & omShareExclusive) != 0;
    if (!base::FileExists(file_name)) base::Fail("File '" + file_name + "' not found");
    file_ = std::make_unique<TSoloHugeFile>(file_name, read_only_, exclusive_, in_memory_, -1,
                                            std::move(options.factory));
    if (!file_->Open(false, true)) {
      file_.reset();
      base::Fail("File " + base::ExtractFileName(file_name) + " has corrupted header.");
    }
    // The order matters: LoadHeader proves signature and checksum, then CheckGeometry bounds the
    // fields. PageSize() is used as a divisor and for buffer sizes later, so nothing may use it
    // before both have passed.
    LoadHeader();
    CheckGeometry();
  }
  // A password that does not open the header raises nothing here. The object is built with
  // password_accepted_ false and data_key_ empty, and the caller has to ask PasswordAccepted().
  if (header_.Encrypted()) {
    std::string key;
    password_accepted_ = mode == omCreate
                             ? OpenNewPasswordHeader(header_.PasswordHeader(), password, key)
                             : CheckPasswordHeader(header_.PasswordHeader(), password, key);
    if (password_accepted_) data_key_ = key;
  }
}

TPageFileManager::~TPageFileManager() = default;

void TPageFileManager::LoadHeader() {
  if (!CheckHeader(0))
    base::Fail("TSoloFileSystem.LoadHeader - Invalid Solo file, header is corrupted.");
}

// Geometry read from the file bounds every allocation and loop that follows.
void TPageFileManager::CheckGeometry() const {
  const TSoloHeader& h = header_;
  // The first directory page is tested only when there are directory pages, so a container without
  // a directory may hold any value there. With 10 pages in total and 3 directory pages, a first
  // directory page of 9 passes and 10 is refused.
  const bool sound = h.PageSize() >= kMinPageSize && h.PageSize() <= kMaxPageSize &&
                     h.ExtentSize() >= 1 && h.ExtentSize() <= kMaxExtentSize &&
                     h.FirstExtentPage() == 1 && h.GAMPageCount() >= 0 && h.PFSPageCount() >= 0 &&
                     h.DirPageCount() >= 0 && h.DirItemCount() >= 0 && h.TotalPageCount() >= 1 &&
                     h.DirPageCount() < h.TotalPageCount() &&
                     (h.DirPageCount() == 0 ||
                      (h.FirstDirPage() >= 1 && h.FirstDirPage() < h.TotalPageCount()));
  if (!sound) base::Fail("File " + base::ExtractFileName(file_name_) + " has corrupted header.");
}

// The bytes are read straight into header_, so even a check that fails after the read has replaced
// the header in memory. A stream with fewer than 256 bytes left after position returns false
// before anything is touched.
bool TPageFileManager::CheckHeader(int64_t position) {
  if (file_->GetSize() - position < kSoloHeaderSize) return false;
  file_->Seek(position, base::TSeekOrigin::soBeginning);
  if (file_->Read(header_.Bytes(), kSoloHeaderSize) != kSoloHeaderSize) return false;
  return header_.Valid();
}

// On a read-only container this returns silently, and changed fields live in memory only.
// Otherwise 256 bytes are written at offset 0 and the rest of page 0 is left as it was.
void TPageFileManager::SaveHeader() {
  if (read_only_) return;
  header_.Seal();
  file_->Seek(0, base::TSeekOrigin::soBeginning);
  file_->WriteBuffer(header_.Bytes(), kSoloHeaderSize);
}

// PageType is not reset, so the caller sets it. The data block gets its full length here, which
// ReadPage relies on, since it refuses an empty block when data is wanted.
void TPageFileManager::InitPage(TPageBuffer& page) const {
  page.NextPage = -1;
  page.Checksum = 0;
  page.EncryptionType = 0;
  page.ChecksumType = 0;
  page.Data.assign(static_cast<size_t>(PageDataSize()), 0);
}

// The division drops a partial page at the end: 10000 bytes with 4096-byte pages give 2.
int64_t TPageFileManager::StreamPageCount() const { return file_->GetSize() / PageSize(); }

void TPageFileManager::ReadPage(TPageBuffer& page, int32_t page_no, int32_t data_size,
                                const std::string& key, bool no_decrypt) {
  const std::string& use_key = key.empty() ? data_key_ : key;
  // A request larger than a page's data is cut down, not refused. With 4096-byte pages, -1 and
  // 5000 both become 4064.
  const int32_t size = data_size < 0 ? PageDataSize() : std::min(data_size, PageDataSize());
  const int64_t offset = PageOffset(page_no);
  // Only the page header has to lie within the stream at this point; data cut short is found after
  // the read and reported as errPageDataRead.
  if (page_no < 0 || offset + kPageHeaderSize > file_->GetSize()) RaisePageError(errPageHeaderRead);
  if (size > 0 && page.Data.empty()) base::Fail("TPageFileManager.ReadPage - pData is nil.");
  std::vector<uint8_t> raw(static_cast<size_t>(kPageHeaderSize + size));
  file_->Seek(offset, base::TSeekOrigin::soBeginning);
  const int32_t got = file_->Read(raw.data(), static_cast<int32_t>(raw.size()));
  if (got < kPageHeaderSize) RaisePageError(errPageHeaderRead);
  // The header fields are filled before the data is checked, so after errPageDataRead or
  // errPageChecksum the buffer already describes the failed page.
  page.NextPage = page_header::NextPage(raw.data());
  page.Checksum = page_header::Checksum(raw.data());
  page.PageType = page_header::PageType(raw.data());
  page.EncryptionType = page_header::EncryptionType(raw.data());
  page.ChecksumType = page_header::ChecksumType(raw.data());
  // A header-only read ends here, with the checksum copied but not verified.
  if (size == 0) return;
  if (got < kPageHeaderSize + size) RaisePageError(errPageDataRead);
  // The block grows when needed but never shrinks; a longer one keeps its old bytes after size.
  if (page.Data.size() < static_cast<size_t>(size)) page.Data.resize(static_cast<size_t>(size));
  uint8_t* data = page.Data.data();
  std::memcpy(data, raw.data() + kPageHeaderSize, static_cast<size_t>(size));
  if (!PageChecksumHolds(data, size, page.ChecksumType, page.Checksum))
    RaisePageError(errPageChecksum);
  if (!no_decrypt) DecodeBuffer(data, size, use_key, page.EncryptionType);
}

void TPageFileManager::WritePage(TPageBuffer& page, int32_t page_no, int32_t data_size,
                                 const std::string& key) {
  const std::string& use_key = key.empty() ? data_key_ : key;
  const int32_t size = data_size < 0 ? PageDataSize() : std::min(data_size, PageDataSize());
  // Without data, page.Checksum is stored just as the caller left it, so rewriting the header of a
  // page read earlier keeps the checksum that belongs to its data.
  const bool with_data = !page.Data.empty() && size >= 1;
  if (page_no < 0) RaisePageError(errPageHeaderWrite);
  if (with_data) {
    if (static_cast<int32_t>(page.Data.size()) < size)
      base::Fail("TPageFileManager.WritePage - data block too small.");
    EncodeBuffer(page.Data.data(), size, use_key, page.EncryptionType);
    page.Checksum = PageChecksum(page.Data.data(), size, page.ChecksumType);
  }
  const int32_t total = kPageHeaderSize + (with_data ? size : 0);
  std::vector<uint8_t> raw(static_cast<size_t>(total), 0);
  page_header::SetNextPage(raw.data(), page.NextPage);
  page_header::SetChecksum(raw.data(), page.Checksum);
  page_header::SetPageType(raw.data(), page.PageType);
  page_header::SetEncryptionType(raw.data(), page.EncryptionType);
  page_header::SetChecksumType(raw.data(), page.ChecksumType);
  if (with_data) std::memcpy(raw.data() + kPageHeaderSize, page.Data.data(), static_cast<size_t>(size));
  file_->Seek(PageOffset(page_no), base::TSeekOrigin::soBeginning);
  // The byte count tells the failures apart: fewer than 32 bytes means the header did not get out,
  // anything else below total means the data did not.
  const int32_t wrote = file_->Write(raw.data(), total);
  if (wrote < kPageHeaderSize) RaisePageError(errPageHeaderWrite);
  if (wrote < total) RaisePageError(errPageDataWrite);
}

TCipher_Rijndael& TPageFileManager::CipherFor(const std::string& key, int slot) {
  auto& ciphers = ciphers_[size_t(slot)];
  auto it = ciphers.find(key);
  if (it == ciphers.end()) {
    // The seventeenth key of a slot empties that slot's whole map. A returned reference is
    // therefore good only until the next CipherFor call on the same slot.
    if (ciphers.size() >= 16) ciphers.clear();
    // The cipher is built before the map stores it, so a constructor that throws leaves no entry
    // for the key.
    it = ciphers.emplace(key, std::make_unique<TCipher_Rijndael>(key)).first;
  }
  // Feedback left over from the previous buffer would make the result depend on call order, so a
  // cached cipher is reset on each use.
  it->second->ResetFeedback();
  return *it->second;
}

// A cipher that refuses the key (one the password did not open) is the
// page's encrypt or decrypt failure.
void TPageFileManager::Encode(uint8_t* data, int32_t size, const std::string& key, uint8_t type,
                              int slot) {
  if (type == 0) return;
  // An unknown type raises a general failure here, while Decode raises a page error for it: on
  // reading the type comes from the stored page, on writing from the caller.
  if (type != 1) base::Fail("TPageFileManager.EncodeBuffer - Unknown encryption type");
  try {
    CipherFor(key, slot).EncodeBuffer(data, data, size);
  } catch (const base::Exception&) {
    RaisePageError(errPageEncrypt);
  }
}

void TPageFileManager::Decode(const uint8_t* in, uint8_t* out, int32_t size,
                              const std::string& key, uint8_t type, int slot) {
  if (type == 0) {
    if (in != out) std::memcpy(out, in, size_t(size));
    return;
  }
  // Raising a page error lets OpenSlice, which catches TStorageError, report the exact page whose
  // stored type is unknown.
  if (type != 1) RaisePageError(errPageDecrypt);
  try {
    CipherFor(key, slot).DecodeBuffer(in, out, size);
  } catch (const base::Exception&) {
    RaisePageError(errPageDecrypt);
  }
}

void TPageFileManager::EncodeBuffer(uint8_t* data, int32_t size, const std::string& key,
                                    uint8_t type) {
  Encode(data, size, key, type, 0);
}

void TPageFileManager::DecodeBuffer(uint8_t* data, int32_t size, const std::string& key,
                                    uint8_t type) {
  Decode(data, data, size, key, type, 0);
}

void TPageFileManager::Seal(uint8_t* raw, int32_t next_page, uint8_t page_type,
                            uint8_t encryption, const std::string& key, int slot) {
  uint8_t* data = raw + kPageHeaderSize;
  Encode(data, PageDataSize(), key.empty() ? data_key_ : key, encryption, slot);
  // Clearing the header also sets the checksum type to 0, which is what the XOR sum stored below
  // requires.
  std::memset(raw, 0, kPageHeaderSize);
  page_header::SetNextPage(raw, next_page);
  page_header::SetChecksum(raw, XorChecksum(data, PageDataSize()));
  page_header::SetPageType(raw, page_type);
  page_header::SetEncryptionType(raw, encryption);
}

// With dest null the page opens in place; otherwise the plain data lands in
// dest and raw stays as stored.
void TPageFileManager::Open(uint8_t* raw, uint8_t* dest, const std::string& key, int slot) {
  // The page's own header picks the path. An encrypted page with XOR checksum is checked in raw
  // and deciphered directly into dest, which saves a copy. A plain one is copied and summed in one
  // pass, so Decode then finds equal pointers and does nothing. Other checksum types are copied
  // first and deciphered within dest.
  const uint8_t* data = raw + kPageHeaderSize;
  const uint32_t stored = page_header::Checksum(raw);
  const uint8_t checksum_type = page_header::ChecksumType(raw);
  const uint8_t encryption = page_header::EncryptionType(raw);
  const int32_t size = PageDataSize();
  const uint8_t* from = dest;  // what is decrypted into dest
  bool sound;
  if (dest == nullptr) {
    dest = raw + kPageHeaderSize;
    from = dest;
    sound = PageChecksumHolds(data, size, checksum_type, stored);
  } else if (checksum_type == 0 && encryption != 0) {
    from = data;
    sound = XorChecksum(data, size) == stored;
  } else if (checksum_type == 0) {
    sound = XorChecksumCopy(data, dest, size) == stored;
  } else {
    std::memcpy(dest, data, size_t(size));
    sound = PageChecksumHolds(data, size, checksum_type, stored);
  }
  // On the two paths that copy first, dest already holds the stored bytes when this raises, so its
  // content means nothing after a failure.
  if (!sound) RaisePageError(errPageChecksum);
  Decode(from, dest, size, key.empty() ? data_key_ : key, encryption, slot);
}

void TPageFileManager::SealPage(uint8_t* raw, int32_t next_page, uint8_t page_type,
                                uint8_t encryption, const std::string& key) {
  Seal(raw, next_page, page_type, encryption, key, 0);
}

void TPageFileManager::OpenPage(uint8_t* raw, const std::string& key) {
  Open(raw, nullptr, key, 0);
}

void TPageFileManager::OpenPageInto(const uint8_t* raw, uint8_t* dest, const std::string& key) {
  // The cast is allowed because Open writes to raw only when dest is null; dest must therefore not
  // be null here.
  Open(const_cast<uint8_t*>(raw), dest, key, 0);
}

int32_t TPageFileManager::RunPages(int32_t count, bool share, const TPageRunWork& work,
                                   int32_t& code) {
  // Each chunk stops at its first failure; every chunk is done, so the
  // first failure of all, whatever thread found it, is the run's result.
  std::array<int32_t, kMaxPageThreads> failed_at;
  std::array<int32_t, kMaxPageThreads> codes{};
  // An entry equal to count means no failure in that slot, and it can never win the search below.
  failed_at.fill(count);
  // A slice is worth a thread's wake-up only with some 32 KB of pages.
  const int32_t min_slice = share ? std::max<int32_t>(3, 32768 / PageSize()) : count;
  RunPageSlices(count, min_slice, [&](int slot, int32_t begin, int32_t end) {
    const auto s = size_t(slot);
    int32_t failure = 0;
    const int32_t failed = work(slot, begin, end, failure);
    // A slot may handle more than one slice, so the lowest failure is kept. Each slot writes only
    // its own entries, and the arrays are read after RunPageSlices has returned.
    if (failed < end && failed < failed_at[s]) {
      failed_at[s] = failed;
      codes[s] = failure;
    }
  });
  int32_t first = count;
  code = 0;
  // If one slot failed at page 12 and another at page 21, the result is 12 with its code.
  for (size_t slot = 0; slot < failed_at.size(); ++slot)
    if (failed_at[slot] < first) {
      first = failed_at[slot];
      code = codes[slot];
    }
  return first;
}

// Pages are enciphered a group at a time, the chains of a group side by
// side (TCipher_Rijndael::EncodeBuffersFromStart).
void TPageFileManager::SealPages(uint8_t* raw, int32_t page_count, uint8_t page_type,
                                 uint8_t encryption, const std::string& key,
                                 const std::function<const uint8_t*(int32_t)>& plain) {
  // The type is checked before any page is changed and outside the page threads, so this failure
  // reaches the caller directly.
  if (encryption > 1) base::Fail("TPageFileManager.EncodeBuffer - Unknown encryption type");
  const auto page_size = size_t(PageSize());
  const int32_t d = PageDataSize();
  const std::string& use_key = key.empty() ? data_key_ : key;
  int32_t code = 0;
  const int32_t done = RunPages(page_count, encryption != 0, [&](int slot, int32_t begin, int32_t end, int32_t& failure) {
    for (int32_t group = begin; group < end; group += TCipher_Rijndael::kMaxChains) {
      const int32_t n = std::min(end - group, TCipher_Rijndael::kMaxChains);
      uint8_t* data[TCipher_Rijndael::kMaxChains];
      uint32_t sums[TCipher_Rijndael::kMaxChains] = {};
      bool summed[TCipher_Rijndael::kMaxChains] = {};
      for (int32_t k = 0; k < n; ++k) {
        data[k] = raw + size_t(group + k) * page_size + kPageHeaderSize;
        // The callback runs on whichever thread holds the slice, so for encrypted runs it must
        // allow calls from several threads at once. Where it gives null, the data already in raw
        // is sealed.
        const uint8_t* source = plain ? plain(group + k) : nullptr;
        // Plain pages are summed while they are copied. For encrypted pages that sum would cover
        // the wrong bytes, so theirs is taken after enciphering.
        if (source && encryption == 0) {
          sums[k] = XorChecksumCopy(source, data[k], d);
          summed[k] = true;
        } else if (source) {
          std::memcpy(data[k], source, size_t(d));
        }
      }
      if (encryption == 1) {
        try {
          CipherFor(use_key, slot).EncodeBuffersFromStart(data, n, d);
        } catch (const base::Exception&) {
          failure = errPageEncrypt;
          // The chains of a group are enciphered together, so a failure counts from the group's
          // first page. The code is handed back instead of letting the exception leave a page
          // thread.
          return group;
        }
      }
      for (int32_t k = 0; k < n; ++k) {
        uint8_t* page = data[k] - kPageHeaderSize;
        std::memset(page, 0, kPageHeaderSize);
        page_header::SetNextPage(page, -1);
        page_header::SetChecksum(page, summed[k] ? sums[k] : XorChecksum(data[k], d));
        page_header::SetPageType(page, page_type);
        page_header::SetEncryptionType(page, encryption);
      }
    }
    return end;
  }, code);
  if (done < page_count) RaisePageError(code, done);
}

int32_t TPageFileManager::OpenSlice(uint8_t* raw, int32_t begin, int32_t end,
                                    const std::string& key,
                                    const std::function<uint8_t*(int32_t)>& dest, int slot,
                                    int32_t& code) {
  const auto page_size = size_t(PageSize());
  for (int32_t k = begin; k < end; ++k) {
    try {
      Open(raw + size_t(k) * page_size, dest ? dest(k) : nullptr, key, slot);
    } catch (const TStorageError& e) {
      // The index returned counts from the start of the run, not of the slice, so RunPages can
      // compare failures from different slices.
      code = e.Code();
      return k;
    }
  }
  return end;
}

// Checksums and copies alone are faster on the thread whose cache holds the
// pages: only enciphered pages are shared out.
void TPageFileManager::OpenPages(uint8_t* raw, int32_t page_count, const std::string& key,
                                 const std::function<uint8_t*(int32_t)>& dest) {
  const auto page_size = size_t(PageSize());
  bool enciphered = false;
  // One enciphered page is enough to share the run, so the scan stops at the first.
  for (int32_t k = 0; k < page_count && !enciphered; ++k)
    enciphered = page_header::EncryptionType(raw + size_t(k) * page_size) != 0;
  int32_t code = 0;
  const int32_t done = RunPages(page_count, enciphered, [&](int slot, int32_t begin, int32_t end, int32_t& failure) {
    return OpenSlice(raw, begin, end, key, dest, slot, failure);
  }, code);
  if (done < page_count) RaisePageError(code, done);
}

// Enciphered pages: each thread reads its own slice into its own cache and
// opens it there. Plain pages are read and checked on the calling thread in
// one read: their checksums and copies save less than the other threads'
// wake-ups cost, the more so on a loaded machine.
void TPageFileManager::ReadPages(int32_t first_page, uint8_t* raw, int32_t page_count,
                                 const std::string& key,
                                 const std::function<uint8_t*(int32_t)>& dest) {
  // A negative first page also takes this path, where ReadRaw raises the error for it.
  if (!file_->ConcurrentReads() || first_page < 0) {
    ReadRaw(first_page, raw, page_count);
    OpenPages(raw, page_count, key, dest);
    return;
  }
  const auto page_size = int64_t(PageSize());
  if (PageOffset(first_page) + page_count * page_size > file_->GetSize())
    RaisePageError(errPageHeaderRead);
  std::atomic<bool> read_failed{false};
  // The page headers have not been read yet, so the choice rests on the container's encryption
  // flag or a key given by the caller.
  const bool share = Encrypted() || !key.empty();
  int32_t code = 0;
  const int32_t good = RunPages(page_count, share, [&](int slot, int32_t begin, int32_t end, int32_t& failure) {
    const int64_t bytes = (end - begin) * page_size;
    uint8_t* slice = raw + begin * page_size;
    if (file_->ReadAt(PageOffset(first_page + begin), slice, int32_t(bytes)) != bytes) {
      // Several threads may set this flag, hence the atomic.
      read_failed = true;
      failure = errPageDataRead;
      return begin;
    }
    return OpenSlice(raw, begin, end, key, dest, slot, failure);
  }, code);
  // A failed read outranks a bad page, even one earlier in the run: with a checksum failure at
  // page 2 and a failed read at page 40, the caller gets errPageDataRead, as ReadRaw would have
  // raised before opening a page.
  if (read_failed) RaisePageError(errPageDataRead);
  if (good < page_count) RaisePageError(code, good);
}

void TPageFileManager::ReadRaw(int32_t first_page, uint8_t* raw, int32_t page_count) {
  const int64_t offset = PageOffset(first_page);
  const int64_t bytes = int64_t(page_count) * PageSize();
  if (first_page < 0 || offset + bytes > file_->GetSize()) RaisePageError(errPageHeaderRead);
  file_->Seek(offset, base::TSeekOrigin::soBeginning);
  // The byte count is passed as 32 bits, so a run must stay below 2^31 bytes: at most 32767 pages
  // of 65536 bytes.
  if (file_->Read(raw, int32_t(bytes)) != bytes) RaisePageError(errPageDataRead);
}

void TPageFileManager::WriteRaw(int32_t first_page, const uint8_t* raw, int32_t page_count) {
  const int64_t bytes = int64_t(page_count) * PageSize();
  if (first_page < 0) RaisePageError(errPageHeaderWrite);
  file_->Seek(PageOffset(first_page), base::TSeekOrigin::soBeginning);
  if (file_->Write(raw, int32_t(bytes)) != bytes) RaisePageError(errPageDataWrite);
}

void TPageFileManager::AddPages(int32_t count) {
  const int32_t old_total = header_.TotalPageCount();
  // The actual stream size is remembered, not the page count times the page size, since the two
  // may differ.
  const int64_t old_size = file_->GetSize();
  // The stream goes back to the size the recorded page count describes.
  TRollback rollback([&] {
    header_.SetTotalPageCount(old_total);
    if (file_->GetSize() != old_size) file_->SetSize(old_size);
  });
  // The sum is formed in 64 bits. Adding 8 pages to 10 of 4096 bytes asks for 73728.
  const int64_t new_size = (int64_t(old_total) + count) * PageSize();
  try {
    file_->SetSize(new_size);
    if (file_->GetSize() != new_size) base::Fail("the stream did not grow");
    header_.SetTotalPageCount(old_total + count);
    SaveHeader();
  } catch (const std::exception& e) {
    // Whatever went wrong becomes errNoSpace with the original text. The rollback runs as this
    // exception leaves the function, because Keep was not reached.
    throw TStorageError(errNoSpace, std::string("TPageFileManager.AddPages - ") + e.what());
  }
  rollback.Keep();
}

bool TPageFileManager::RenameFile(const std::string& new_name) {
  if (!file_->RenameFile(new_name)) return false;
  // The name is taken from the container after the rename, so error messages and GetFreeSpace use
  // the one it holds.
  file_name_ = file_->FileName();
  return true;
}

bool TPageFileManager::DeleteFile() { return file_->DeleteFile(); }

void TPageFileManager::Flush() { file_->Flush(); }

// An in-memory container grows in RAM, so its limit is the physical memory available, not the
// volume of file_name_.
int64_t TPageFileManager::GetFreeSpace() {
  if (!in_memory_) return base::FreeSpace(file_name_);
  return int64_t(base::AvailablePhysicalMemory());
}

}  // namespace storage
