/*
 * Converts between the bytes of an index file and its index definitions. Parsing reads the fixed
 * header, then one definition after another, and sets Valid only when all of them were read, with
 * ArraysOffset at the first byte behind them. The record-number arrays are located but not read
 * here; the writer appends them after the definitions.
 */
#include "engine/table_files/index_file.h"

#include "platform/base/le_bytes.h"

namespace engine {

namespace {

size_t NameWidth(double version) { return version <= 4.499 ? 21 : 256; }

std::unique_ptr<IndexHeaderType> ParseDefinition(base::TImageReader& r, double version,
                                                 int64_t max_fields) {
  auto d = std::make_unique<IndexHeaderType>();
  d->IndexName = r.ShortString(NameWidth(version));
  d->FieldCount = r.I32();
  if (d->IndexName.empty() || d->FieldCount < 1 || d->FieldCount > max_fields) return nullptr;
  const size_t k = static_cast<size_t>(d->FieldCount), bits = (k + 7) / 8;
  // Checked before the vectors are sized, so a large FieldCount cannot reserve more than the piece
  // holds. For k = 9, bits is 2 and 36 + 4 + 2 = 42 bytes must be left.
  if (r.Left() < 4 * k + 2 * bits + 2) return nullptr;
  d->FieldNumbers.resize(k);
  for (int32_t& n : d->FieldNumbers) n = r.I32();
  d->AscendingBits.resize(bits);
  r.Bytes(d->AscendingBits.data(), bits);
  d->CaseInsensitiveBits.resize(bits);
  r.Bytes(d->CaseInsensitiveBits.data(), bits);
  d->CaseInsensitive = r.U8();
  d->Descending = r.U8();
  d->Options = version > 2.199 ? r.U8() : 0;
  return d;
}

}  // namespace

TIndexFileContent ParseIndexFile(const std::vector<uint8_t>& bytes, double table_version,
                                 int32_t table_field_count) {
  TIndexFileContent c;
  if (bytes.size() < kIndexFileHeaderSize) return c;
  base::TImageReader r(bytes.data(), bytes.size(), "short index file");
  c.ChangeCounter = r.I32();
  c.IndexCount = r.I32();
  c.Version = r.F64();
  if (c.IndexCount < 1) return c;
  // A table of 5 fields allows 10 * 6 * 6 = 360 key fields; the cast makes the product 64-bit.
  const int64_t max_fields = 10 * (int64_t(table_field_count) + 1) * (table_field_count + 1);
  try {
    for (int32_t i = 0; i < c.IndexCount; ++i) {
      auto d = ParseDefinition(r, table_version, max_fields);
      if (!d) return c;
      if (d->Automatic()) ++c.AutomaticRead;
      c.Definitions.push_back(std::move(d));
    }
  } catch (const base::Exception&) {
    // Definitions read before the failure stay in the result, so callers must look at Valid first.
    return c;
  }
  c.Valid = true;
  c.ArraysOffset = r.Position();
  return c;
}

std::vector<uint8_t> IndexFileImage(int32_t change_counter, double version,
                                    const std::vector<const IndexHeaderType*>& definitions,
                                    const std::vector<const TSlIntArray*>& arrays,
                                    int32_t record_count) {
  base::TImageWriter w;
  w.I32(change_counter);
  w.I32(static_cast<int32_t>(definitions.size()));
  w.F64(version);
  for (const IndexHeaderType* d : definitions) {
    w.ShortString(d->IndexName, NameWidth(version));
    w.I32(d->FieldCount);
    for (int32_t n : d->FieldNumbers) w.I32(n);
    w.Bytes(d->AscendingBits.data(), d->AscendingBits.size());
    w.Bytes(d->CaseInsensitiveBits.data(), d->CaseInsensitiveBits.size());
    w.U8(d->CaseInsensitive);
    w.U8(d->Descending);
    w.U8(d->Options);
  }
  // The length comes from record_count because an array's storage may be larger than its count;
  // each array must hold at least that many elements.
  for (const TSlIntArray* a : arrays) w.Bytes(a->Data(), static_cast<size_t>(record_count) * 4);
  return std::move(w.Data());
}

}  // namespace engine
