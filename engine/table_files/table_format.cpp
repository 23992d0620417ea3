/*
 * Converts table and field headers between byte images and structures, and works out where the
 * parts of a record lie. The version number selects the layout throughout, so for an existing file
 * it has to be detected before the sizes, parsers and record layout can be used. Writing takes it
 * from the header structure instead. The functions work on memory only and share no state.
 */
#include "engine/table_files/table_format.h"

#include <cmath>
#include <cstring>

#include "platform/base/le_bytes.h"

namespace engine {

namespace {

constexpr size_t kOldHeaderSize = 56;
constexpr size_t kOldFieldHeaderSize = 32;

// A head too short for the value gives 0, which fails every plausibility test in
// DetectTableVersion.
double DoubleAt(const std::vector<uint8_t>& head, size_t offset) {
  double d = 0;
  if (head.size() >= offset + 8) d = base::le::F64(head.data() + offset);
  return d;
}

int32_t Int32At(const std::vector<uint8_t>& head, size_t offset) {
  int32_t v = 0;
  if (head.size() >= offset + 4) v = base::le::I32(head.data() + offset);
  return v;
}

// The width includes the length byte; the 11 bytes that follow the name bring the field header to
// 32 or 267.
size_t NameWidth(double version) { return version <= 4.499 ? 21 : 256; }

}  // namespace

bool UsesOldHeader(double version) { return version < 4.49; }

size_t TableHeaderSize(double version) {
  return UsesOldHeader(version) ? kOldHeaderSize : kCurrentHeaderSize;
}

size_t FieldHeaderSize(double version) {
  return version <= 4.499 ? kOldFieldHeaderSize : kCurrentFieldHeaderSize;
}

double DetectTableVersion(const std::vector<uint8_t>& head, int64_t file_size) {
  double at268 = 0;
  if (file_size >= kCurrentHeaderSize) {
    const double d = DoubleAt(head, 268);
    const int64_t fields = Int32At(head, 260);
    // Three fields, for example, need 284 + 3 * 267 = 1085 bytes. The 64-bit count keeps a garbage
    // value from overflowing the product.
    if (fields >= 0 && file_size >= kCurrentHeaderSize + fields * kCurrentFieldHeaderSize) at268 = d;
  }
  if (at268 > 4.499 && at268 < internalCurrentVersion + 0.001) return at268;
  // In an old-layout file offset 268 may lie in record data, so a plausible
  // old version at 40 comes before anything else found there.
  const double d = DoubleAt(head, 40);
  if (d > 1.11 && d < internalCurrentVersion + 0.001) return d;
  // A newer version, so that the table is refused by its own number.
  if (at268 > 4.499 && at268 < 1000) return at268;
  return 2.1;
}

TableHeaderType ParseTableHeader(const uint8_t* data, size_t size, double version,
                                 const std::string& msg) {
  base::TImageReader r(data, size, msg);
  TableHeaderType h;
  const bool old = UsesOldHeader(version);
  h.LastRecordId = r.I32();
  h.RecordIdFieldName = r.ShortString(old ? 24 : 256);
  h.FieldCount = r.I32();
  h.RecordCount = r.I32();
  if (old) r.Skip(4);
  // This can differ from the version argument: after the 2.1 fallback it holds whatever lies at
  // offset 40.
  h.Version = r.F64();
  h.RecordIdKind = r.U8();
  h.BlobCompression = r.U8();
  h.Encrypted = r.U8();
  r.Skip(1);
  h.ChangeCounter = r.I32();
  return h;
}

FieldHeaderType ParseFieldHeader(const uint8_t* data, size_t size, double version,
                                 const std::string& msg) {
  base::TImageReader r(data, size, msg);
  FieldHeaderType f;
  f.FieldName = r.ShortString(NameWidth(version));
  f.FieldType = static_cast<TFieldType>(r.U8());
  r.Skip(2);
  f.FieldSize = r.I32();
  // Only the value 1 counts as required; other nonzero bytes read as false.
  f.Required = r.U8() == 1;
  r.Skip(3);
  return f;
}

std::vector<uint8_t> TableHeadersImage(const TableHeaderType& h,
                                       const std::vector<FieldHeaderType>& fields) {
  base::TImageWriter w;
  const bool old = UsesOldHeader(h.Version);
  w.I32(h.LastRecordId);
  w.ShortString(h.RecordIdFieldName, h.Version <= 4.499 ? 24 : 256);
  // The count comes from the header, not from the vector, so the caller must keep the two equal.
  w.I32(h.FieldCount);
  w.I32(h.RecordCount);
  if (old) w.Zeros(4);
  w.F64(h.Version);
  w.U8(h.RecordIdKind);
  w.U8(h.BlobCompression);
  w.U8(h.Encrypted);
  w.U8(static_cast<uint8_t>(h.ChangeCounter & 0xFF));
  w.I32(h.ChangeCounter);
  for (const FieldHeaderType& f : fields) {
    w.ShortString(f.FieldName, NameWidth(h.Version));
    w.U8(f.FieldType);
    w.Zeros(2);
    w.I32(f.FieldSize);
    w.U8(f.Required ? 1 : 0);
    w.Zeros(3);
  }
  return std::move(w.Data());
}

TRecordLayout ComputeLayout(const std::vector<FieldHeaderType>& fields, double version,
                            const std::string& msg) {
  TRecordLayout l;
  int64_t data_size = 0;
  for (const FieldHeaderType& f : fields) {
    // The 64-bit sum cannot overflow here, since it is at most 65535 before each addition.
    if (f.FieldSize < 0 || data_size + f.FieldSize > 65535) throw base::Exception(msg);
    l.FieldOffsets.push_back(static_cast<int32_t>(data_size));
    data_size += f.FieldSize;
  }
  l.DataSize = static_cast<int32_t>(data_size);
  l.NullSize = version < 1.24 ? 8 : static_cast<int32_t>((fields.size() + 7) / 8);
  l.NullOffset = l.DataSize + 4;
  l.CrcOffset = l.NullOffset + l.NullSize;
  // 17 is the 4-byte record id plus the 13-byte CRC string. Nine fields give N = 2 and a trailer
  // of 32; from 121 fields on, N is at least 16 and the trailer grows.
  l.TrailerSize = std::max(32, l.NullSize + 17);
  l.RecordSize = l.DataSize + l.TrailerSize;
  if (l.RecordBufferSize() >= 65536) throw base::Exception(msg);
  l.HeaderLength = static_cast<int32_t>(TableHeaderSize(version) +
                                        fields.size() * FieldHeaderSize(version));
  return l;
}

std::string VersionText(double version) {
  const long long hundredths = std::llround(version * 100);
  // Whole hundredths avoid a locale's decimal sign: 4.5 gives 450, then 4 and 50. For -0.05 the
  // whole part is 0 and loses the sign, so it is added separately.
  const long long whole = hundredths / 100, frac = std::llabs(hundredths % 100);
  std::string s = (hundredths < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + ".";
  if (frac < 10) s += "0";
  return s + std::to_string(frac);
}

}  // namespace engine
