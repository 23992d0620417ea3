/*
 * Checks how record layouts, version detection and header images follow from field sizes and raw
 * bytes. The layout cases pass field lists to ComputeLayout, the version cases pass
 * DetectTableVersion a hand-built file head, and the header case writes an image and parses it
 * back in both layouts. The version chooses header sizes and null-flag width, so the expected
 * numbers hold only for the version given.
 */
#include "engine/table_files/table_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "platform/base/exception.h"

namespace engine {
namespace {

// Names come from the count before each push, so sizes {21, 4, 8} give F0, F1 and F2.
std::vector<FieldHeaderType> FieldsOfSizes(std::initializer_list<int32_t> sizes) {
  std::vector<FieldHeaderType> fields;
  for (int32_t s : sizes) fields.push_back({"F" + std::to_string(fields.size()), ftBytes, s, false});
  return fields;
}

// The 4-byte record id follows the data at 33, so null flags start at 37. A record takes 33 + 32 =
// 65 bytes, and record 2 starts at 1085 + 2 * 65 = 1215.
TEST(RecordLayout, ThreeFieldsOf21And4And8) {
  const TRecordLayout l = ComputeLayout(FieldsOfSizes({21, 4, 8}), 4.5, "bad");
  EXPECT_EQ(l.DataSize, 33);
  EXPECT_EQ(l.FieldOffsets, (std::vector<int32_t>{0, 21, 25}));
  EXPECT_EQ(l.NullOffset, 37);
  EXPECT_EQ(l.NullSize, 1);
  EXPECT_EQ(l.CrcOffset, 38);
  EXPECT_EQ(l.TrailerSize, 32);
  EXPECT_EQ(l.RecordSize, 65);
  EXPECT_EQ(l.HeaderLength, 284 + 3 * 267);
  EXPECT_EQ(l.RecordOffset(2), 1215);
}

// One bit per field: 130 fields need 17 bytes, which no longer fit the 32-byte trailer.
TEST(RecordLayout, NullFlagsGrowTheTrailer) {
  std::vector<FieldHeaderType> many(130, FieldHeaderType{"F", ftInteger, 4, false});
  const TRecordLayout l = ComputeLayout(many, 4.5, "bad");
  EXPECT_EQ(l.NullSize, 17);
  EXPECT_EQ(l.TrailerSize, 34);
  EXPECT_EQ(ComputeLayout(FieldsOfSizes({4}), 1.2, "bad").NullSize, 8);  // old tables
}

// With 8 bytes added to the record, 65495 + 32 + 8 = 65535 passes and one byte more throws. A
// negative size is refused too.
TEST(RecordLayout, RecordBufferMustStayBelow64K) {
  EXPECT_NO_THROW(ComputeLayout(FieldsOfSizes({65536 - 8 - 32 - 1}), 4.5, "too large"));
  EXPECT_THROW(ComputeLayout(FieldsOfSizes({65536 - 8 - 32}), 4.5, "too large"), base::Exception);
  EXPECT_THROW(ComputeLayout(FieldsOfSizes({-1}), 4.5, "too large"), base::Exception);
}

// The head stops at 284 bytes even for a larger file, and a value is written only where it fits
// whole.
std::vector<uint8_t> HeadWith(size_t size, double at40, double at268, int32_t fields = 0) {
  std::vector<uint8_t> head(std::min<size_t>(size, 284), 0);
  if (head.size() >= 48) std::memcpy(head.data() + 40, &at40, 8);
  if (head.size() >= 276) std::memcpy(head.data() + 268, &at268, 8);
  if (head.size() >= 264) std::memcpy(head.data() + 260, &fields, 4);
  return head;
}

TEST(TableVersion, RecognisedByPlaceAndFileSize) {
  struct Case {
    size_t size;
    double at40, at268;
    int32_t fields;
    double version;
  } cases[] = {
      {600, 2.1, 0, 0, 2.1},        // old layout
      {600, 0.0, 4.5, 1, 4.5},      // current layout
      {600, 3.0, 4.5, 1, 4.5},      // current wins over a plausible old value
      {284 + 267 - 1, 3.0, 4.5, 1, 3.0},  // too short for its field headers
      {200, 0.5, 0, 0, 2.1},        // nothing valid: old layout
      {600, 0.0, 4.6, 1, 4.6},      // newer: recognised, then refused
      {600, 2.0, 1e160, 0, 2.0},    // record bytes at 268 beside an old version
  };
  // The real file size goes in beside the head: at 550 bytes one field header would need 551, so
  // 4.5 is rejected and 3.0 at offset 40 is taken.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(DetectTableVersion(HeadWith(c.size, c.at40, c.at268, c.fields), c.size),
                     c.version)
        << c.size << " " << c.at40 << " " << c.at268;
}

TEST(TableVersion, TextUsesAPointWhateverTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the returned string.
  const std::string saved = old != nullptr ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(VersionText(4.6), "4.60");
  EXPECT_EQ(VersionText(4.5), "4.50");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TableHeaders, ImageRoundTripsInBothLayouts) {
  for (double version : {4.5, 2.1}) {
    TableHeaderType h;
    h.LastRecordId = 77;
    h.RecordIdFieldName = "id123";
    h.FieldCount = 1;
    h.RecordCount = 5;
    h.Version = version;
    h.Encrypted = 1;
    h.ChangeCounter = 0x1234;
    const std::vector<FieldHeaderType> fields{{"NAME", ftString, 11, true}};
    const std::vector<uint8_t> image = TableHeadersImage(h, fields);
    // Must hold before the indexing and pointer arithmetic below, which rely on the image's full
    // length.
    ASSERT_EQ(image.size(), TableHeaderSize(version) + FieldHeaderSize(version));
    const TableHeaderType back = ParseTableHeader(image.data(), image.size(), version, "short");
    EXPECT_EQ(back.LastRecordId, 77);
    EXPECT_EQ(back.RecordIdFieldName, "id123");
    EXPECT_EQ(back.RecordCount, 5);
    EXPECT_EQ(back.ChangeCounter, 0x1234);
    EXPECT_EQ(image[TableHeaderSize(version) - 5], 0x34);  // the counter's low byte
    const FieldHeaderType f = ParseFieldHeader(image.data() + TableHeaderSize(version),
                                               FieldHeaderSize(version), version, "short");
    EXPECT_EQ(f.FieldName, "NAME");
    EXPECT_EQ(f.FieldSize, 11);
    EXPECT_TRUE(f.Required);
  }
  EXPECT_THROW(ParseTableHeader(nullptr, 0, 4.5, "short"), base::Exception);
}

}  // namespace
}  // namespace engine
