// BLOB values: round trips of every size class, block allocation from the
// free list, deletes, damage in ".bdf" and ".bif", the graphic header.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>

#include "record_builder.h"
#include "storage/compression.h"
#include "table_fixture.h"

namespace engine_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Set when the build defines __SANITIZE_ADDRESS__. The size test then runs its 5 MB value just for
// tables with clFastest, as the other cases would take long.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Field numbers in the order in which Make defines the fields. The three BLOB fields come first,
// so their numbers also serve as offsets into a record's BLOB headers. A new BLOB field has to go
// before NAME.
enum { PIC, NOTE, IMG, NAME };

// Gives the same bytes for the same arguments, so a test can build the expected value again
// instead of keeping it. The text form ignores the seed. It repeats a 12-character phrase and
// shifts it by 0, 1 or 2 for each 4096 bytes: byte 4096 is phrase index 4, 'o', plus 1, so 'p'.
// The first 4096 bytes stay readable text.
std::vector<uint8_t> Value(size_t size, bool random, uint32_t seed) {
  std::vector<uint8_t> v(size);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < size; ++i)
    v[i] = random ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>("photo album "[i % 12] + i / 4096 % 3);
  return v;
}

// A table with three BLOB fields and one string field, and shortcuts to the BLOB headers, block
// runs and free list in the open manager. The tests read and change these structures directly.
class Blobs : public TableTest {
 protected:
  void Make(TableOptions o = {}) {
    Create({{"PIC", engine::ftBlob, 0, false}, {"NOTE", engine::ftMemo, 0, false},
            {"IMG", engine::ftGraphic, 0, false}, {"NAME", engine::ftString, 8, false}},
           {}, o);
    ASSERT_NE(m, nullptr);
  }
  // Adds the data record and its BLOB map record as a pair, since a table whose two counts differ
  // raises an error at close. The result is the zero-based record number, and the ID is one
  // higher: the first call gives record 0 with ID 1.
  int32_t AddRecord() {
    const int32_t n = m->Header().RecordCount;
    m->slAddRecord(Rec(m->Layout()).Id(n + 1).Data(), -1);
    m->slAddBLOBRecord();
    return n;
  }
  void Write(int32_t field, int32_t rec, const std::vector<uint8_t>& v) {
    base::TMemoryStream s(v);
    m->WriteBLOBValue(&s, field, rec);
  }
  // The stream starts with three 'x' bytes, so a read that left old content in place would show up
  // in the comparison. The value has to replace them and leave the position at 0.
  std::vector<uint8_t> Read(int32_t field, int32_t rec) {
    base::TMemoryStream s(std::vector<uint8_t>(3, 'x'));
    m->ReadBLOBValue(&s, field, rec);
    EXPECT_EQ(s.Position(), 0);
    return s.Bytes();
  }
  // The map entry of a record is the index of its first header, and the headers of its other BLOB
  // fields follow. With an entry of 3, NOTE is header 4. NAME must not be passed, as it would
  // reach past the record's own three headers.
  engine::BlobHeaderType& Header(int32_t field, int32_t rec) {
    return m->BlobHeaders().Header(m->BlobMap()[rec] + field);  // PIC, NOTE, IMG are 0, 1, 2
  }
  // Gives a reference to the live run list, so a test that needs the old runs after a write has to
  // copy them first.
  std::vector<engine::BlobPartType>& Runs(int32_t field, int32_t rec) {
    return m->BlobHeaders().PartList(m->BlobMap()[rec] + field);
  }
  // Replaces the free list. The count in the file header is a separate number and has to be set
  // along with it.
  void SetFree(std::vector<engine::BlobPartType> runs) {
    m->BlobFreeList().SetCount(0);
    m->BlobFreeList().AddParts(runs.data(), static_cast<int32_t>(runs.size()));
    m->BlobFileHeader().FreeCount = static_cast<int32_t>(runs.size());
  }
};

struct SizeCase {
  const char* what;
  Store store;
  uint8_t compression;
  std::string password;
};

// GoogleTest finds this by the parameter's namespace and prints the case name in a failure message
// instead of the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.what; }

class BlobSizes : public Blobs, public ::testing::WithParamInterface<SizeCase> {};

// Writes two records for each size, text first and random second, then reads them all after a
// reopen. The record number is thus twice the index of the size, plus one for random bytes.
TEST_P(BlobSizes, EverySizeReadsBackAfterReopen) {
  const SizeCase& c = GetParam();
  TableOptions o;
  o.store = c.store;
  o.compression = c.compression;
  o.password = c.password;
  Make(o);
  // The middle sizes lie around the 512-byte block: stored unpacked, 511 and 512 bytes fit in one
  // block and 513 needs two. Size 0 covers a value without any blocks.
  std::vector<size_t> sizes = {0, 1, 511, 512, 513, 300 * 1024};
  if (!kSanitized || c.compression == storage::clFastest) sizes.push_back(5 * 1024 * 1024);
  std::vector<std::vector<uint8_t>> values;
  for (size_t size : sizes)
    for (bool random : {false, true}) {
      values.push_back(Value(size, random, static_cast<uint32_t>(size)));
      Write(PIC, AddRecord(), values.back());
    }
  ASSERT_EQ(Reopen(), engine::kOpenOk);
  for (size_t r = 0; r < values.size(); ++r) {
    EXPECT_EQ(Read(PIC, static_cast<int32_t>(r)), values[r]) << "record " << r;
    EXPECT_EQ(Header(PIC, static_cast<int32_t>(r)).ValueSize, static_cast<int32_t>(values[r].size()));
    // Read as stored and unpacked apart (as another thread does): the same bytes.
    const std::string unpacked = engine::UnpackBlob(m->ReadBLOBPacked(PIC, static_cast<int32_t>(r)));
    EXPECT_EQ(std::vector<uint8_t>(unpacked.begin(), unpacked.end()), values[r]) << "record " << r;
  }
  // Stored bytes: compressed when asked, never the plain text when encrypted.
  if (c.compression != storage::clNone) {
    // Record 10 is the 300 KB text, size index 5 times 2. Its random twin, record 11, would not
    // shrink. The limit is 76800 bytes, a quarter of the value.
    EXPECT_LT(Header(PIC, 10).StoredSize, 300 * 1024 / 4);
  }
  // The search needs a ".bdf" file in the directory, so the encrypted memory table is left out.
  // The phrase searched for does occur in the text values as they were before storing.
  if (c.store == Store::Directory && !c.password.empty()) {
    const std::vector<uint8_t> bdf = FileBytes(dir / (table + ".bdf"));
    const std::string text = "photo album photo album";
    EXPECT_EQ(std::search(bdf.begin(), bdf.end(), text.begin(), text.end()), bdf.end());
  }
}

// The last argument turns the case name into part of the test name. Such names have to be unique
// and without spaces, hence the underscores.
INSTANTIATE_TEST_SUITE_P(
    Tables, BlobSizes,
    ::testing::Values(SizeCase{"plain", Store::Directory, storage::clNone, ""},
                      SizeCase{"zlib", Store::Directory, storage::clFastest, ""},
                      SizeCase{"encrypted_zlib", Store::Directory, storage::clFastest, "pw"},
                      SizeCase{"encrypted_memory", Store::Memory, storage::clNone, "pw"},
                      SizeCase{"container", Store::Container, storage::clFastest, ""}),
    [](const auto& info) { return std::string(info.param.what); });

// 1000 bytes need two blocks of 512. They start at NextBlock, so the run is 7 and 8 and NextBlock
// moves to 9. The second value of 600 bytes needs two blocks as well and starts there.
TEST_F(Blobs, ValueTakesBlocksAtTheEndWithAnEmptyFreeList) {
  Make();
  const int32_t r = AddRecord();
  m->BlobHeaders().NextBlock = 7;
  Write(PIC, r, Value(1000, true, 1));
  ASSERT_EQ(Runs(PIC, r).size(), 1u);
  EXPECT_EQ(Runs(PIC, r)[0].FirstBlock, 7);
  EXPECT_EQ(Runs(PIC, r)[0].BlockCount, 2);
  EXPECT_EQ(Header(PIC, r).StoredSize, 1000);
  EXPECT_EQ(Header(PIC, r).Crc[0], 8);
  EXPECT_EQ(m->BlobHeaders().NextBlock, 9);
  // A new value over it takes new blocks; the old ones are not freed.
  Write(PIC, r, Value(600, true, 2));
  EXPECT_EQ(Runs(PIC, r)[0].FirstBlock, 9);
  EXPECT_EQ(m->BlobFreeList().Count(), 0);
}

// Checks both sides of an allocation: the runs the value got and the runs left in the free list.
// The order of the runs matters, because the bytes of the value are laid into them in that order.
TEST_F(Blobs, AllocationTakesFreeRunsFromTheEnd) {
  struct Case {
    const char* what;
    std::vector<engine::BlobPartType> free_list;
    int32_t blocks;
    std::vector<std::pair<int32_t, int32_t>> runs, left;
  };
  // In "split" the last run, 20 to 22, gives its first two blocks and keeps block 22. In
  // "multi-run" three blocks are needed: 20, then 10, and the third comes from the end of the file
  // at 100. In "whole" the run is used up and leaves the list.
  const std::vector<Case> cases = {
      {"split", {{10, 1}, {20, 3}}, 2, {{20, 2}}, {{10, 1}, {22, 1}}},
      {"multi-run", {{10, 1}, {20, 1}}, 3, {{20, 1}, {10, 1}, {100, 1}}, {}},
      {"whole", {{5, 2}}, 2, {{5, 2}}, {}},
  };
  Make();
  for (const Case& c : cases) {
    const int32_t r = AddRecord();
    // Set again for each case, so that a block from the end of the file is known by its number,
    // 100, and cannot be taken for a free one.
    m->BlobHeaders().NextBlock = 100;
    SetFree(c.free_list);
    // Random bytes in a table without compression, so the stored size is exactly the wanted number
    // of blocks.
    Write(PIC, r, Value(static_cast<size_t>(c.blocks) * 512, true, 3));
    std::vector<std::pair<int32_t, int32_t>> runs, left;
    for (const auto& p : Runs(PIC, r)) runs.emplace_back(p.FirstBlock, p.BlockCount);
    for (int32_t i = 0; i < m->BlobFreeList().Count(); ++i)
      left.emplace_back(m->BlobFreeList()[i].FirstBlock, m->BlobFreeList()[i].BlockCount);
    EXPECT_EQ(runs, c.runs) << c.what;
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(m->BlobFileHeader().FreeCount, static_cast<int32_t>(c.left.size())) << c.what;
    EXPECT_EQ(Header(PIC, r).PartCount, static_cast<int32_t>(c.runs.size())) << c.what;
  }
}

// Follows the free list through an emptied value, a new value that reuses its blocks, and a record
// delete, then checks that the result survives a reopen.
TEST_F(Blobs, EmptyValueFreesItsBlocks) {
  Make();
  const int32_t r = AddRecord();
  Write(PIC, r, Value(1500, true, 4));
  Write(NOTE, r, Value(10, false, 0));
  // A copy, because the empty write below clears the run list in place.
  const std::vector<engine::BlobPartType> runs = Runs(PIC, r);
  Write(PIC, r, {});
  EXPECT_EQ(Header(PIC, r).PartCount, 0);
  // The 1500 bytes lay in one run of three blocks, which comes back as a single free run.
  EXPECT_EQ(m->BlobFileHeader().FreeCount, 1);
  EXPECT_EQ(m->BlobFreeList()[0].FirstBlock, runs[0].FirstBlock);
  EXPECT_TRUE(Read(PIC, r).empty());
  EXPECT_EQ(Read(NOTE, r), Value(10, false, 0));
  // A record delete frees the rest; the last record's values move into it.
  const int32_t s = AddRecord();
  // 700 bytes take two of the three free blocks, which leaves a free run of one block.
  Write(PIC, s, Value(700, true, 5));
  m->DeleteRecordWithBLOBs(0, r);
  EXPECT_EQ(m->BlobFileHeader().RecordCount, 1);
  // One entry is the block left over from the reuse, the other the block of the deleted record's
  // NOTE. The two blocks are neighbours but stay separate entries.
  EXPECT_EQ(m->BlobFileHeader().FreeCount, 2);
  EXPECT_EQ(Read(PIC, 0), Value(700, true, 5));
  ASSERT_EQ(Reopen(), engine::kOpenOk);
  EXPECT_EQ(m->BlobMap()[0], 0);
  EXPECT_EQ(Read(PIC, 0), Value(700, true, 5));
  // The record that moved to number 0 never had a NOTE, so the text of the deleted record must not
  // appear here.
  EXPECT_TRUE(Read(NOTE, 0).empty());
}

// A value in a graphic field loses its first 8 bytes when they look like a graphic header and the
// bitmap mark 0x42 0x4D follows. Other BLOB fields keep the same bytes whole.
TEST_F(Blobs, OnlyGraphicFieldsLoseTheGraphicHeader) {
  Make();
  const int32_t r = AddRecord();
  std::vector<uint8_t> bitmap = {1, 0, 0, 1, 9, 9, 9, 9, 0x42, 0x4D};
  const std::vector<uint8_t> body = Value(1000, true, 6);
  bitmap.insert(bitmap.end(), body.begin(), body.end());
  std::vector<uint8_t> no_bm = bitmap;
  // Breaks the bitmap mark at index 8 and nothing else, so this value has to stay whole even in
  // the graphic field.
  no_bm[8] = 0x41;
  Write(IMG, r, bitmap);
  Write(PIC, r, bitmap);
  Write(NOTE, r, no_bm);
  const std::vector<uint8_t> stripped(bitmap.begin() + 8, bitmap.end());
  EXPECT_EQ(Read(IMG, r), stripped);
  // 1010 bytes went in: 8 of header, 2 of mark and 1000 of body. The size recorded is that of the
  // stripped value.
  EXPECT_EQ(Header(IMG, r).ValueSize, 1002);
  EXPECT_EQ(Read(PIC, r), bitmap);
  EXPECT_EQ(Read(NOTE, r), no_bm);
  Write(IMG, r, no_bm);
  EXPECT_EQ(Read(IMG, r), no_bm);
}

// NAME exists but is not a BLOB field, and 9 is no field at all: both have to give the same kind
// of message. The table holds one record, so record number 1 is the first one out of range.
TEST_F(Blobs, FieldAndRecordNumbersAreChecked) {
  Make();
  const int32_t r = AddRecord();
  base::TMemoryStream s;
  EXPECT_EQ(Error([&] { m->ReadBLOBValue(&s, NAME, r); }),
            "Error in TSoloDataManager.ReadBLOBValue - 0 pointer to pFieldHeader, fieldNum = .3");
  EXPECT_EQ(Error([&] { m->WriteBLOBValue(&s, 9, r); }),
            "Error in TSoloDataManager.WriteBLOBValue - 0 pointer to pFieldHeader, fieldNum = .9");
  EXPECT_EQ(Error([&] { m->ReadBLOBValue(&s, PIC, 1); }),
            "Error in TSoloDataManager.ReadBLOBValue - invalid record number 1");
  EXPECT_EQ(Error([&] { m->WriteBLOBValue(nullptr, PIC, r); }),
            "Error in TSoloDataManager.slWriteBLOBValue - stream is not opened.");
}

// Changes one byte of stored data and expects the read to notice, for plain and packed values and
// for both ways of reading.
TEST_F(Blobs, DamagedBlockReadsAsACrcError) {
  for (uint8_t compression : {storage::clNone, storage::clFastest}) {
    TableOptions o;
    o.compression = compression;
    // Each pass has a table name of its own, so the second pass does not meet the files of the
    // first.
    table = compression == storage::clNone ? "plain" : "packed";
    Make(o);
    const std::vector<uint8_t> v = Value(3000, false, 0);
    Write(PIC, AddRecord(), v);
    Close();
    const std::string bdf = dir / (table + ".bdf");
    std::fstream f(bdf, std::ios::in | std::ios::out | std::ios::binary);
    // The test counts on the table's only value starting at the front of the file. In the plain
    // table byte 40 is then an 'o', since 40 % 12 is 4, and 0x7f changes it.
    f.seekp(40);
    f.put('\x7f');
    f.close();
    // The map in ".bif" is intact, so the open succeeds. The damage comes to light when the value
    // is read.
    ASSERT_EQ(Reopen(), engine::kOpenOk);
    base::TMemoryStream s;
    const std::string e = Error([&] { m->ReadBLOBValue(&s, PIC, 0); });
    // Unpacked apart, the value fails alike.
    const std::string unpacked = Error([&] { engine::UnpackBlob(m->ReadBLOBPacked(PIC, 0)); });
    if (compression == storage::clNone) {
      EXPECT_EQ(e, "Error in TSoloDataManager.slReadBLOBValue - crc error");
      EXPECT_EQ(s.Size(), 3000);  // the stream holds what was read
      EXPECT_EQ(unpacked, e);
    } else {
      // Damaged packed data may already fail to unpack, before a CRC is compared, so just the
      // start of the message is fixed. rfind with position 0 tests for a prefix.
      EXPECT_EQ(e.rfind("Error in TSoloDataManager.slReadBLOBValue - ", 0), 0u) << e;
      EXPECT_EQ(unpacked.rfind("Error in TSoloDataManager.slReadBLOBValue - ", 0), 0u) << unpacked;
    }
    // A packed value whose sizes do not fit its bytes is refused, never read past.
    engine::TPackedBlob short_value;
    short_value.Packed = true;
    short_value.Stored.assign(10, 0);
    short_value.ValueSize = 3000;
    EXPECT_EQ(Error([&] { engine::UnpackBlob(short_value); }),
              "Error in TSoloDataManager.slReadBLOBValue - BLOB header damaged");
    Close();
  }
}

// Each damage of the map fails the open cleanly (-4), never reads outside it.
TEST_F(Blobs, DamagedMapFailsTheOpen) {
  Make();
  const int32_t r = AddRecord();
  Write(PIC, r, Value(1200, true, 7));
  Write(NOTE, AddRecord(), Value(100, true, 8));
  // Leaves a free run in the map, so that there is one at the end of the image for the free-list
  // cases to damage.
  m->DeleteBLOBValue(NOTE, 1);
  Close();
  const std::string bif = dir / (table + ".bif");
  const std::vector<uint8_t> file = FileBytes(bif);
  int32_t length;
  std::memcpy(&length, file.data(), 4);
  std::vector<uint8_t> image(static_cast<size_t>(length));
  uLongf got = image.size();
  ASSERT_EQ(uncompress(image.data(), &got, file.data() + 4, file.size() - 4), Z_OK);
  // Overwrites four bytes in place. The image keeps its size, so the length written in front of
  // the stream stays right for every case.
  auto put = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
  const size_t pic = 24;  // record 0's PIC header
  // The lists start after the 24-byte header and 2 records of 3 headers with 32 bytes each, at
  // 216. Record 0's PIC run lies there, first block and then block count. The free run takes the
  // last 8 bytes.
  const size_t lists = 24 + 2 * 3 * 32;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Each case breaks one number that the open must compare with something else. The offset length
  // - 4 leaves 4 bytes for a run of 8. A free count of 1 << 28 times 8 bytes is 1 << 31, too large
  // for a signed 32-bit size. 5000 stored bytes cannot fit in the three blocks that hold 1200.
  const std::vector<Case> cases = {
      {"BLOB field count", [&](auto& b) { put(b, 8, 2); }},
      {"record count", [&](auto& b) { put(b, 12, 1000); }},
      {"free count", [&](auto& b) { put(b, 4, 1 << 28); }},
      {"run list offset", [&](auto& b) { put(b, pic + 4, length - 4); }},
      {"run list before the lists", [&](auto& b) { put(b, pic + 4, 24); }},
      {"run past the data file", [&](auto& b) { put(b, lists + 4, 1 << 20); }},
      {"negative first block", [&](auto& b) { put(b, lists, -5); }},
      {"value larger than stored", [&](auto& b) { put(b, pic + 12, 5000); }},
      {"stored larger than its blocks", [&](auto& b) { put(b, pic + 8, 5000); }},
      {"free run past the data file", [&](auto& b) { put(b, b.size() - 8, 1 << 20); }},
      {"block size", [&](auto& b) { put(b, 0, 0); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = image;
    c.damage(damaged);
    // The damaged image is packed again into a correct zlib stream. Otherwise the open would fail
    // at unpacking and the checks of the map would not be reached.
    std::vector<uint8_t> packed(compressBound(damaged.size()));
    uLongf packed_size = packed.size();
    ASSERT_EQ(compress2(packed.data(), &packed_size, damaged.data(), damaged.size(), 1), Z_OK);
    std::ofstream out(bif, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&length), 4);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed_size));
    // Closed by hand, so that all bytes are in the file before the table is opened.
    out.close();
    EXPECT_EQ(Reopen(), engine::kOpenFailed) << c.what;
  }
  // The length is given as 12, 4 for the image length of 64 and 8 of text, because the zero bytes
  // would end the string early.
  std::ofstream(bif, std::ios::binary | std::ios::trunc).write("\x40\0\0\0garbage!", 12);
  EXPECT_EQ(Reopen(), engine::kOpenFailed) << "not a zlib stream";
}

}  // namespace
}  // namespace engine_test
