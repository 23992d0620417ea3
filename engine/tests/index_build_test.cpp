// Adding, building and rebuilding indexes; the small-table upkeep throttle.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/tbl_exception.h"
#include "record_builder.h"
#include "table_fixture.h"

namespace engine_test {
namespace {

// Field numbers in the order the tests list the field definitions; the record builder addresses
// fields by them, so a reordered list must reorder these too.
enum { NAME, AGE, PHOTO };

class Indexes : public TableTest {
 protected:
  // NAME repeats every seven records and AGE falls as the record number rises, so sorting on AGE
  // has to reverse the table. Record 0 gets "n0", 50 and id 1; record 7 gets "n0" again, 43 and id
  // 8.
  void Make(int32_t records, TableOptions o = {}) {
    Create({{"NAME", engine::ftString, 10, false},
            {"AGE", engine::ftInteger, 0, false},
            {"PHOTO", engine::ftBlob, 0, false}},
           {}, o);
    // A fatal assertion leaves only this helper, not the test that called it.
    ASSERT_NE(m, nullptr);
    for (int32_t i = 0; i < records; ++i) {
      m->slAddRecord(Rec(m->Layout()).Str(NAME, "n" + std::to_string(i % 7)).Put<int32_t>(AGE, 50 - i)
                         .Id(i + 1).Data(),
                     -1);
      m->slAddBLOBRecord();
    }
  }
  // The array of index i holds every record once, in key order.
  void ExpectSorted(int32_t i) {
    ASSERT_TRUE(m->IndexValid(i));
    const engine::TSlIntArray& a = m->IndexArray(i);
    const int32_t n = m->Header().RecordCount;
    ASSERT_EQ(a.Count(), n);
    // With as many entries as records, all in range and none repeated, the array must be a
    // permutation, so no search for missing records is needed.
    std::vector<bool> seen(static_cast<size_t>(n));
    std::vector<uint8_t> x(static_cast<size_t>(m->RecordSize())), y(x.size());
    for (int32_t k = 0; k < n; ++k) {
      // The range tests come first because a[k] then indexes seen.
      ASSERT_TRUE(a[k] >= 0 && a[k] < n && !seen[a[k]]);
      seen[a[k]] = true;
      m->ReadRecord(a[k], y.data());
      // At k = 0 there is no previous record in x; later the swap below has put it there. Equal
      // keys pass, since NAME has duplicates.
      EXPECT_TRUE(k == 0 || m->CompareKeys(m->Index(i), x.data(), y.data()) <= 0);
      x.swap(y);
    }
  }
};

TEST_F(Indexes, AddIndexChecksItsDefinition) {
  Make(3);
  auto add = [&](const std::string& name, const std::string& fields) {
    return Error([&] { m->AddIndex(name, fields, 0, "", "", true); });
  };
  const int32_t before = m->IndexCount();
  // Finding the text at position 0 is a prefix test, so the message may go on after it.
  EXPECT_EQ(add("x", "NAME;NOPE").rfind("Cannot add index. Field 'NOPE' not found", 0), 0u);
  EXPECT_EQ(add("", "NAME"), "Error in TSoloDataManager.InternalAddIndex - name is empty.");
  EXPECT_EQ(add("x", ""), "Error in TSoloDataManager.InternalAddIndex - empty field name list");
  EXPECT_EQ(add("x", "PHOTO"), "Error in TSoloDataManager.InternalAddIndex - unsupported field type!");
  EXPECT_EQ(add("x", "NAME"), "");
  EXPECT_EQ(add("X", "AGE"), "Error in TSoloDataManager.InternalAddIndex - index \"X\" already exists!");
  // Of the six attempts above only "x" on NAME succeeded; the refused ones must leave no entry
  // behind.
  EXPECT_EQ(m->IndexCount(), before + 1);

  // The fourth argument lists the descending fields and the fifth the case-insensitive ones, both
  // matched without regard to case: "age" makes field 1 descending, "name" makes field 0 ignore
  // case.
  m->AddIndex("both", "NAME;AGE", 0, "age", "AGE;name", true);
  const engine::IndexHeaderType& ix = m->Index(m->IndexCount() - 1);
  EXPECT_TRUE(ix.Ascending(0));
  EXPECT_FALSE(ix.Ascending(1));
  EXPECT_TRUE(ix.CaseInsensitiveField(0));
  EXPECT_FALSE(ix.CaseInsensitiveField(1));  // an integer has no case
  m->AddIndex("id", m->Header().RecordIdFieldName, engine::ixDescending, "", "", true);
  // The record id is not among the defined fields, so -1 stands for it in a key.
  EXPECT_EQ(m->Index(m->IndexCount() - 1).FieldNumbers[0], -1);
  EXPECT_EQ(m->Index(m->IndexCount() - 1).Descending, 1);
  for (int32_t i = 0; i < m->IndexCount(); ++i) ExpectSorted(i);
}

TEST_F(Indexes, AutomaticIndexesComeInFieldOrder) {
  OpenDatabase({});
  engine::TSoloDataManager* c = engine::slGetDataManager(table, db.Handle());
  c->CreateTable({{"NAME", engine::ftString, 10, false}, {"AGE", engine::ftInteger, 0, false},
                  {"PHOTO", engine::ftBlob, 0, false}},
                 {}, true, 1000);
  engine::slReleaseDataManager(c);
  ASSERT_EQ(Reopen(), engine::kOpenOk);
  std::vector<std::string> names;
  for (int32_t i = 0; i < m->IndexCount(); ++i) names.push_back(m->Index(i).IndexName);
  // The id index leads, then the string field gets a case-insensitive "@@" index ahead of its
  // plain "@" one; the integer gets one index and the blob none.
  EXPECT_EQ(names, (std::vector<std::string>{"@" + m->Header().RecordIdFieldName, "@@NAME", "@NAME",
                                             "@AGE"}));
  EXPECT_EQ(m->Index(1).CaseInsensitive, 1);
  EXPECT_EQ(m->Index(1).Options, engine::ixCaseInsensitive);
}

TEST_F(Indexes, BuildsReportTheirProgress) {
  Make(0);
  ds.reports.clear();
  m->AddIndex("age", "AGE", 0, "", "", false);
  ASSERT_EQ(ds.reports.size(), 0u);  // an empty table sorts nothing
  EXPECT_TRUE(m->IndexValid(m->IndexCount() - 1));
  for (int32_t i = 0; i < 40; ++i) {
    m->slAddRecord(Rec(m->Layout()).Put<int32_t>(AGE, i % 5).Id(i + 1).Data(), -1);
    m->slAddBLOBRecord();
  }
  m->AddIndex("name", "NAME", 0, "", "", true);
  // One index came with the table and two were added; the shares of 100 / 3 below depend on this
  // count.
  ASSERT_EQ(m->IndexCount(), 3);
  ds.reports.clear();
  m->RebuildAllIndexes();
  ASSERT_GE(ds.reports.size(), 5u);
  EXPECT_TRUE(ds.reports.front().start);
  EXPECT_TRUE(ds.reports.back().finish);
  EXPECT_EQ(ds.reports.back().percent, 100);
  double last = 0;
  std::vector<double> after_builds;
  // Leaves out the start and finish reports; the small allowance absorbs rounding in the
  // percentages.
  for (size_t k = 1; k + 1 < ds.reports.size(); ++k) {
    EXPECT_GE(ds.reports[k].percent + 1e-9, last);
    last = ds.reports[k].percent;
  }
  for (const auto& r : ds.reports) after_builds.push_back(r.percent);
  // Every index takes an equal share of the progress, so some report must land on 33.3, 66.7 and
  // 100 as the three builds end.
  for (double share : {100.0 / 3, 200.0 / 3, 100.0})
    EXPECT_NE(std::find_if(after_builds.begin(), after_builds.end(),
                           [&](double p) { return std::abs(p - share) < 1e-6; }),
              after_builds.end());
  for (int32_t i = 0; i < 3; ++i) ExpectSorted(i);
}

// A build that fails part way leaves its index not valid, to be built again
// on its next use.
TEST_F(Indexes, FailedBuildLeavesTheIndexNotValid) {
  TableOptions o;
  o.cache_disabled = true;
  Make(40, o);
  m->FlushBuffers();
  ASSERT_EQ(Reopen(), engine::kOpenOk);
  // The file now ends where record 0 would begin, so a build that must read 40 keys finds no
  // record bytes.
  m->DataFile()->SetSize(m->Layout().RecordOffset(0));
  EXPECT_ANY_THROW(m->AddIndex("age", "AGE", 0, "", "", true));
  const int32_t i = m->IndexCount() - 1;
  ASSERT_EQ(m->Index(i).IndexName, "age");
  EXPECT_FALSE(m->IndexValid(i));
  m->OnCloseError = [](const std::string&) {};
}

TEST_F(Indexes, DamagedArrayOfAMatchingIndexFileIsRebuilt) {
  Make(20);
  m->AddIndex("age", "AGE", 0, "", "", false);
  Close();
  const std::string idx = dir / (table + ".idx");
  std::vector<uint8_t> bytes = FileBytes(idx);
  const int32_t bad = 1 << 30;
  std::memcpy(bytes.data() + bytes.size() - 4, &bad, 4);  // the stamp still matches
  // Twenty entries of four bytes take 80 bytes, so the two writes hit both ends of a region the
  // size of one array. The value 1 << 30 is far beyond any record number here.
  std::memcpy(bytes.data() + bytes.size() - 80, &bad, 4);
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // Reopen reads them.
  std::ofstream(idx, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
  ASSERT_EQ(Reopen(), engine::kOpenOk);
  for (int32_t i = 0; i < m->IndexCount(); ++i) ExpectSorted(i);
}

TEST_F(Indexes, TemporaryIndexIsNeverStored) {
  Make(5);
  std::string name;
  m->AddTemporaryIndex("AGE", "", "", name);
  EXPECT_EQ(name.substr(0, 6), "$_IDX_");
  ExpectSorted(m->IndexCount() - 1);
  const int32_t count = m->IndexCount();
  ASSERT_EQ(Reopen(), engine::kOpenOk);
  EXPECT_EQ(m->IndexCount(), count - 1);
}

TEST_F(Indexes, ThrottleAllowsBurstsOfAHundredInSmallTables) {
  Make(10);
  uint32_t now = m->UpkeepClock()() + 5000;
  // The clock reads now by reference, so the test moves time by changing the variable.
  m->SetUpkeepClock([&] { return now; });
  EXPECT_TRUE(m->IndexUpkeepAllowed());  // long after the last query
  for (int k = 0; k < 100; ++k) {
    // A gap of 999 still belongs to the burst, while the gap of 1000 further down ends it. The 100
    // queries here use up the allowance, and the next one close behind is refused.
    now += 999;
    EXPECT_TRUE(m->IndexUpkeepAllowed()) << k;
  }
  now += 1;
  EXPECT_FALSE(m->IndexUpkeepAllowed());
  now += 1000;
  EXPECT_TRUE(m->IndexUpkeepAllowed());
  // While an add waits for its slAddBLOBRecord the throttle does not apply: 200 queries pass with
  // the clock standing still, twice what a burst allows.
  m->slAddRecord(Rec(m->Layout()).Id(99).Data(), -1);
  for (int k = 0; k < 200; ++k) EXPECT_TRUE(m->IndexUpkeepAllowed());
  m->slAddBLOBRecord();
}

}  // namespace
}  // namespace engine_test
