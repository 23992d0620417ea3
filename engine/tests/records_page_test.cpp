#include "engine/table_manager/records_page.h"

#include <gtest/gtest.h>

#include "record_builder.h"
#include "table_fixture.h"

namespace engine_test {
namespace {

using engine::TSlRecordsArray;

class RecordsCache : public TableTest {
 protected:
  void Make(int32_t records, TableOptions o = {}) {
    Create({{"NAME", engine::ftString, 10, false}, {"N", engine::ftInteger, 0, false}},
           {{"ByN", "N", 0, "", ""}}, o);
    ASSERT_NE(m, nullptr);
    for (int32_t i = 0; i < records; ++i) m->slAddRecord(Record(i).Data(), -1);
    m->FlushBuffers();
  }
  Rec Record(int32_t i) const {
    return Rec(m->Layout()).Str(0, "r" + std::to_string(i)).Put<int32_t>(1, i).Id(i + 1);
  }
  static int32_t N(const uint8_t* rec, const engine::TRecordLayout& l) {
    int32_t v;
    std::memcpy(&v, rec + l.FieldOffsets[1], 4);
    return v;
  }
  // Every page-map entry names a slot that holds that page.
  static void ExpectMapConsistent(const TSlRecordsArray& c) {
    for (int32_t k = 0; k < c.PageMap().Count(); ++k)
      EXPECT_EQ(c.Page(c.PageMap().Value(k))->PageNo, c.PageMap().Key(k)) << "entry " << k;
  }
};

TEST_F(RecordsCache, PageSizesFollowTheCacheSetting) {
  Make(1000);
  TSlRecordsArray cache(m->RecordSource(), false);
  EXPECT_EQ(cache.RecordsPerPage(), 334);
  EXPECT_EQ(cache.PageCount(), 50);
  for (int32_t r : {0, 333, 334, 999}) EXPECT_EQ(N(cache.GetRecordPtr(r), m->Layout()), r);
  EXPECT_EQ(cache.PageMap().Count(), 3);
  TSlRecordsArray off(m->RecordSource(), true);
  EXPECT_EQ(off.RecordsPerPage(), 1);
  EXPECT_EQ(off.PageCount(), 25);
  EXPECT_FALSE(off.LargePages());
}

TEST_F(RecordsCache, EmptyTableGetsItsFirstPageFromTheFirstAppend) {
  Make(0);
  TSlRecordsArray cache(m->RecordSource(), false);
  EXPECT_EQ(Error([&] { cache.GetRecordPtr(0); }), "TRecordsPage.GetRecordPtr - Cannot find record");
  const uint8_t* p = cache.AppendRecord(Record(7).Data());
  EXPECT_EQ(N(p, m->Layout()), 7);
  EXPECT_EQ(cache.GetRecordPtr(0), p);
  EXPECT_EQ(Error([&] { cache.GetRecordPtr(-1); }), "TRecordsPage.GetRecordPtr - Cannot find record");
}

// A last page loaded but never touched is given up like any other: its
// page-map entry goes with it, so the page is read again when next needed.
TEST_F(RecordsCache, UntouchedPreviousLastPageIsReusedCleanly) {
  TableOptions o;
  o.cache_size = 6;  // 3 records a page, 50 pages
  Make(3, o);
  TSlRecordsArray cache(m->RecordSource(), false);
  cache.AppendRecord(Record(3).Data());  // loads full page 0 untouched, starts page 1
  EXPECT_EQ(cache.Page(0)->AccessCount, 0);
  for (int32_t page = 2; page < 50; ++page) EXPECT_ANY_THROW(cache.GetRecordPtr(page * 3));
  EXPECT_ANY_THROW(cache.GetRecordPtr(50 * 3));  // every slot is taken: one is given up
  ExpectMapConsistent(cache);
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(N(cache.GetRecordPtr(r), m->Layout()), r);
  EXPECT_EQ(N(cache.GetRecordPtr(3), m->Layout()), 3);
  ExpectMapConsistent(cache);
}

TEST_F(RecordsCache, LockedPagesAreNeverGivenUp) {
  TableOptions o;
  o.cache_disabled = true;
  Make(30, o);
  TSlRecordsArray cache(m->RecordSource(), true);
  for (int32_t r = 0; r < 24; ++r) cache.LockRecordPage(r);  // the last page has the 25th slot
  EXPECT_EQ(Error([&] { cache.GetRecordPtr(25); }),
            "TSlRecordsArray.GetPageToUse - There are no free pages.");
  for (int32_t r = 0; r < 24; ++r) EXPECT_EQ(N(cache.GetRecordPtr(r), m->Layout()), r);
  cache.UnlockRecordPage(5);
  EXPECT_EQ(N(cache.GetRecordPtr(25), m->Layout()), 25);
  EXPECT_EQ(Error([&] { cache.UnlockRecordPage(5); }),
            "TSlRecordsArray.UnlockRecordPage - Page is already unloaded.");
  ExpectMapConsistent(cache);
}

TEST_F(RecordsCache, PendingWritesAreReadFromTheLog) {
  Make(3);
  m->slUpdateRecord(Record(40).Id(2).Data(), -1, 1);
  ASSERT_GT(m->WriteLog()->Count(), 0);
  TSlRecordsArray cache(m->RecordSource(), false);
  EXPECT_EQ(N(cache.GetRecordPtr(1), m->Layout()), 40);
  EXPECT_EQ(N(cache.GetRecordPtr(2), m->Layout()), 2);
}

// Queued writes wait in the log until a flush: the database flushes all
// its open tables on request.
TEST_F(RecordsCache, DatabaseFlushWritesQueuedRecords) {
  Make(0);
  m->slAddRecord(Record(4).Data(), -1);
  ASSERT_GT(m->WriteLog()->Count(), 0);
  db.Flush();
  EXPECT_EQ(m->WriteLog()->Count(), 0);
  engine::TableHeaderType on_disk;
  m->ReadTableHeader(on_disk);
  EXPECT_EQ(on_disk.RecordCount, 1);
  const std::vector<uint8_t> dat = FileBytes(dir / (table + ".dat"));
  ASSERT_EQ(static_cast<int64_t>(dat.size()), m->Layout().RecordOffset(1));
  EXPECT_EQ(N(dat.data() + m->Layout().RecordOffset(0), m->Layout()), 4);
}

TEST_F(RecordsCache, ShortDataFileRaisesAReadError) {
  Make(3);
  m->DataFile()->SetSize(m->Layout().RecordOffset(2) + 5);
  TSlRecordsArray cache(m->RecordSource(), true);
  // The last record's page is read first, whatever record is asked for.
  EXPECT_EQ(Error([&] { cache.GetRecordPtr(0); }), "TRecordsPage.ReadRecords - record 2 read error");
  EXPECT_EQ(Error([&] { cache.GetRecordPtr(1); }), "TRecordsPage.ReadRecords - record 2 read error");
  m->DataFile()->SetSize(m->Layout().RecordOffset(3));
  m->OnCloseError = [](const std::string&) {};
}

TEST_F(RecordsCache, DamagedEncryptedRecordFailsItsCrc) {
  TableOptions o;
  o.password = "pw";
  Make(2, o);
  const int64_t at = m->Layout().RecordOffset(0);
  uint8_t byte = 0;
  m->DataFile()->SetPosition(at);
  m->DataFile()->ReadBuffer(&byte, 1);
  byte ^= 0x55;
  m->DataFile()->SetPosition(at);
  m->DataFile()->WriteBuffer(&byte, 1);
  TSlRecordsArray cache(m->RecordSource(), true);
  EXPECT_EQ(N(cache.GetRecordPtr(1), m->Layout()), 1);
  EXPECT_EQ(Error([&] { cache.GetRecordPtr(0); }),
            "Error in TSoloDataManager.ChangeBufferEncryption - crc error, decoding");
}

// Deletes move the last record into the hole; the last page shrinks and,
// once empty, hands over to the page before it.
TEST_F(RecordsCache, DeletesFollowTheLastRecordMove) {
  TableOptions o;
  o.cache_size = 6;
  Make(7, o);
  for (int32_t rec : {6, 0, 2, 0}) m->slDeleteRecord(0, rec);
  // 7 records, delete last (6), then 0 (5 moves in), then 2 (4 moves in), then 0 (3 moves in).
  const std::vector<int32_t> expected = {3, 1, 4};
  ASSERT_EQ(m->Header().RecordCount, 3);
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(N(m->Records().GetRecordPtr(r), m->Layout()), expected[r]);
  EXPECT_EQ(Error([&] { m->Records().GetRecordPtr(3); }), "TRecordsPage.GetRecordPtr - Cannot find record");
  ASSERT_EQ(Reopen(), engine::kOpenOk);
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(N(m->Records().GetRecordPtr(r), m->Layout()), expected[r]);
}

}  // namespace
}  // namespace engine_test
