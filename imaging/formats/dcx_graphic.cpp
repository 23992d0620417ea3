/*
 * Keeps PCX pages in one stream behind a table of their positions, leaving the pixel work to
 * TPcxGraphic. Reading checks the signature first, which leaves the stream at the first table
 * entry; the helpers then take the entries in sequence from there. A page is copied into its own
 * memory stream before it is decoded. Saving writes a full-size zeroed table, and appending adds
 * the page before linking it in the table.
 */
#include "imaging/formats/dcx_graphic.h"

#include <vector>

#include "imaging/formats/bcm_io.h"
#include "imaging/graphic_registry.h"
#include "imaging/imaging_limits.h"

namespace imaging {
namespace {

constexpr int64_t kTableEntries = 1024;
// 4 + 4 * 1024 = 4100, the position just past the signature and the full table.
constexpr int64_t kFirstPage = 4 + 4 * kTableEntries;

[[noreturn]] void NotValid() { throw EDcxError("The DCX file header is not valid"); }

// A stream of fewer than 4 bytes raises the stream's read error.
void CheckDcxHeader(base::TStream& stream) {
  uint8_t b[4];
  stream.ReadBuffer(b, sizeof b);
  if (LoadLe32(b) != kDcxSignature) NotValid();
}

uint32_t ReadEntry(base::TStream& stream) {
  uint8_t b[4];
  if (stream.Read(b, sizeof b) != sizeof b) NotValid();
  return LoadLe32(b);
}

// The non-zero entries up to the closing 0 entry, which must come within
// the format's 1,024 entries.
std::vector<uint32_t> ReadPageTable(base::TStream& stream) {
  std::vector<uint32_t> pages;
  for (;;) {
    const uint32_t entry = ReadEntry(stream);
    if (entry == 0) return pages;
    if (pages.size() == kDcxMaxPages) NotValid();
    pages.push_back(entry);
  }
}

// The bytes of page `index` (1-based) into a memory stream. A page must lie
// inside the stream and end after it starts.
base::TMemoryStream ExtractDcxPage(base::TStream& stream, int index) {
  if (index < 1 || index > kDcxMaxPages) NotValid();
  uint32_t offset = 0;
  for (int i = 1; i <= index; ++i) {
    offset = ReadEntry(stream);
    if (offset == 0) NotValid();
  }
  // The entry after the page's own gives its end. With entries 4100, 9000, 0 in a stream of 12000
  // bytes, page 1 has 4900 bytes and page 2 has 3000.
  const uint32_t next = ReadEntry(stream);
  if (index == kDcxMaxPages && next != 0) NotValid();
  const int64_t size = stream.Size();
  const int64_t end = next != 0 ? next : size;
  if (int64_t{offset} >= end || end > size) NotValid();
  std::vector<uint8_t> page(static_cast<size_t>(CheckedBufferBytes(end - offset, 1)));
  stream.SetPosition(offset);
  if (stream.Read(page.data(), end - offset) != end - offset) NotValid();
  return base::TMemoryStream(std::move(page));
}

}  // namespace

bool TDcxGraphic::CanLoadFromStream(base::TStream& stream) {
  uint8_t b[4];
  return PeekBytes(stream, b, sizeof b) && LoadLe32(b) == kDcxSignature;
}

int TDcxGraphic::GetImageCount(base::TStream& stream) {
  CheckDcxHeader(stream);
  return static_cast<int>(ReadPageTable(stream).size());
}

void TDcxGraphic::ReadImage(base::TStream& stream, int image_index) {
  CheckDcxHeader(stream);
  base::TMemoryStream page = ExtractDcxPage(stream, image_index);
  TPcxGraphic::ReadImage(page, 1);
}

void TDcxGraphic::SaveToStream(base::TStream& stream) {
  std::vector<uint8_t> table(kFirstPage, 0);
  StoreLe32(&table[0], kDcxSignature);
  StoreLe32(&table[4], kFirstPage);
  stream.WriteBuffer(table.data(), static_cast<int64_t>(table.size()));
  TPcxGraphic::SaveToStream(stream);
}

void TDcxGraphic::AppendToStream(base::TStream& stream) {
  if (stream.Size() == 0) {
    SaveToStream(stream);
    return;
  }
  const int64_t page_offset = stream.Seek(0, base::TSeekOrigin::soEnd);
  stream.SetPosition(0);
  CheckDcxHeader(stream);
  const uint32_t first_page = ReadEntry(stream);
  if (first_page == 0) NotValid();
  // Entry 1 was read just before, so the table is taken up from entry 2 and 1 is added for it.
  if (ReadPageTable(stream).size() + 1 > kDcxMaxPages) NotValid();
  const int64_t after_zero = stream.Position();
  // The new entry replaces the closing 0, and the next 0 needs 4 more bytes before the first page.
  // With 1,023 pages after_zero is 4100, and 4104 exceeds a first page at 4100.
  if (first_page < after_zero + 4 || page_offset > 0xFFFFFFFF)
    throw EDcxError("The DCX file header is full");
  // The page goes first: when it cannot be written the table still
  // describes the pages that are there.
  stream.SetPosition(page_offset);
  try {
    TPcxGraphic::SaveToStream(stream);
  } catch (...) {
    // Removes a partly written page, so the stream ends where it did before.
    stream.SetSize(page_offset);
    throw;
  }
  const int64_t end = stream.Position();
  uint8_t entries[8] = {};
  StoreLe32(entries, static_cast<uint32_t>(page_offset));
  // Steps back onto the closing 0, so one write puts in the position and the next 0: bytes 8 to 15
  // when one page was there.
  stream.SetPosition(after_zero - 4);
  stream.WriteBuffer(entries, sizeof entries);
  stream.SetPosition(end);
}

void RegisterDcxGraphic() {
  RegisterDibGraphicFormat("DCX", "DCX file", DibGraphicClassOf<TDcxGraphic>());
}

}  // namespace imaging
