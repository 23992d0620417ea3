// The ".bif" file: a 4-byte image length, then the image as one zlib stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "engine_fixture.h"

namespace engine_test {
namespace {

using engine::TSoloDataManager;
using engine::TSoloDatasetBase;

class BlobMap : public DirectoryDatabaseTest {
 protected:
  void SetUp() override {
    DirectoryDatabaseTest::SetUp();
    TSoloDataManager* m = engine::slGetDataManager("pics", db.Handle());
    m->SetCurBLOBBlockSize(256);
    m->CreateTable({{"ID", engine::ftAutoInc, 0, false},
                    {"PIC", engine::ftBlob, 0, false},
                    {"NOTE", engine::ftMemo, 0, false}},
                   {}, false, 1000);
    engine::slReleaseDataManager(m);
  }

  // The image as an independent inflate sees it.
  std::vector<uint8_t> Image() {
    const std::vector<uint8_t> file = FileBytes(dir / "pics.bif");
    EXPECT_GE(file.size(), 4u);
    int32_t length;
    std::memcpy(&length, file.data(), 4);
    std::vector<uint8_t> image(static_cast<size_t>(length));
    uLongf got = image.size();
    EXPECT_EQ(uncompress(image.data(), &got, file.data() + 4, file.size() - 4), Z_OK);
    EXPECT_EQ(got, image.size());
    return image;
  }
  int32_t I32(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
};

TEST_F(BlobMap, NewTableHasTheHeaderOnly) {
  const std::vector<uint8_t> image = Image();
  ASSERT_EQ(image.size(), 24u);
  EXPECT_EQ(I32(image, 0), 256);  // block size
  EXPECT_EQ(I32(image, 4), 0);    // free runs
  EXPECT_EQ(I32(image, 8), 2);    // BLOB fields
  EXPECT_EQ(I32(image, 12), 0);   // records
  double version;
  std::memcpy(&version, image.data() + 16, 8);
  EXPECT_EQ(version, 4.5);
}

TEST_F(BlobMap, HeadersRunsAndFreeListRoundTrip) {
  {
    TSoloDatasetBase ds;
    TSoloDataManager* m = Connect(db, "pics", ds);
    ASSERT_NE(m, nullptr);
    m->AppendRecord(RecordImage(*m).Id(1).Data());
    m->AppendRecord(RecordImage(*m).Id(2).Data());
    // Record 1's PIC value in two runs; a free run; everything else empty.
    m->BlobFileHeader().RecordCount = 2;
    m->BlobHeaders().SetCount(4);
    for (int i = 0; i < 4; ++i) m->BlobHeaders().ClearItem(i);
    m->BlobMap().Add(0);
    m->BlobMap().Add(2);
    engine::BlobHeaderType& h = m->BlobHeaders().Header(2);
    h.PartCount = 2;
    h.StoredSize = 300;
    h.ValueSize = 280;
    m->BlobHeaders().PartList(2) = {{5, 1}, {9, 1}};
    const engine::BlobPartType free_run{20, 3};
    m->BlobFreeList().AddParts(&free_run, 1);
    m->BlobDataFile()->SetSize(23 * 256);  // the blocks the runs name
    m->DisconnectDataset(&ds);
  }
  const std::vector<uint8_t> image = Image();
  const size_t lists = 24 + 4 * 32;
  ASSERT_EQ(image.size(), lists + 2 * 8 + 8);
  EXPECT_EQ(I32(image, 4), 1);                  // FreeCount
  EXPECT_EQ(I32(image, 12), 2);                 // records
  EXPECT_EQ(I32(image, 24 + 2 * 32), 2);        // PartCount of record 1, PIC
  EXPECT_EQ(I32(image, 24 + 2 * 32 + 4), static_cast<int32_t>(lists));  // its run list
  EXPECT_EQ(I32(image, lists), 5);
  EXPECT_EQ(I32(image, lists + 8), 9);
  EXPECT_EQ(I32(image, lists + 16), 20);        // the free list at the end
  EXPECT_EQ(I32(image, lists + 20), 3);

  TSoloDatasetBase ds;
  TSoloDataManager* m = Connect(db, "pics", ds);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->BlobFileHeader().RecordCount, 2);
  EXPECT_EQ(m->BlobMap()[1], 2);
  EXPECT_EQ(m->BlobHeaders().Header(2).ValueSize, 280);
  ASSERT_EQ(m->BlobHeaders().PartList(2).size(), 2u);
  EXPECT_EQ(m->BlobHeaders().PartList(2)[1].FirstBlock, 9);
  EXPECT_EQ(m->BlobFreeList().Count(), 1);
  m->DisconnectDataset(&ds);
}

// A save stopped after its write but before it cut the old, longer map to
// size leaves old bytes behind the new stream: the map still opens. And a
// save over a longer map leaves exactly the new one.
TEST_F(BlobMap, OldBytesBehindTheStreamAreIgnoredAndCutByTheNextSave) {
  const std::vector<uint8_t> saved = FileBytes(dir / "pics.bif");
  std::vector<uint8_t> longer = saved;
  for (int i = 0; i < 40; ++i) longer.push_back(static_cast<uint8_t>(0xA5 ^ i));
  std::ofstream(dir / "pics.bif", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(longer.data()), std::streamsize(longer.size()));
  {
    TSoloDatasetBase ds;
    TSoloDataManager* m = Connect(db, "pics", ds);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->BlobFileHeader().BlockSize, 256);
    m->SaveBLOBHeaders(true);
    m->DisconnectDataset(&ds);
  }
  EXPECT_EQ(FileBytes(dir / "pics.bif"), saved);
}

TEST_F(BlobMap, DamagedMapFailsTheOpen) {
  for (const std::string& junk : {std::string("\x10\x00\x00\x00garbage", 11), std::string("ab")}) {
    std::ofstream(dir / "pics.bif", std::ios::binary | std::ios::trunc).write(junk.data(), junk.size());
    TSoloDatasetBase ds;
    int result = 0;
    EXPECT_EQ(Connect(db, "pics", ds, &result), nullptr);
    EXPECT_EQ(result, engine::kOpenFailed);
  }
}

}  // namespace
}  // namespace engine_test
