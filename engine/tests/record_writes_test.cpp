// Record writes against a model: after every add, update and delete each
// valid index holds every record once, in key order, and every record reads
// back as written, also after the table is opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "record_builder.h"
#include "table_fixture.h"

namespace engine_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Halves the random steps under the address sanitizer: 350 instead of 700.
constexpr int kScale = 2;
#else
constexpr int kScale = 1;
#endif

// Field numbers as the record layout counts them. They start at NAME although kFields lists ID
// first, because the id is stored behind the field data and not as a numbered field.
enum { NAME, N, WHEN, PIC };

const std::vector<engine::TFieldDef> kFields = {{"ID", engine::ftAutoInc, 0, false},
                                                {"NAME", engine::ftString, 12, false},
                                                {"N", engine::ftInteger, 0, false},
                                                {"WHEN", engine::ftDateTime, 0, false},
                                                {"PIC", engine::ftBlob, 0, false}};
const std::vector<engine::TIndexDef> kIndexes = {
    {"ByName", "NAME", 0, "", ""},
    {"ByNameCI", "NAME", engine::ixCaseInsensitive, "", ""},
    {"ByN", "N;NAME", 0, "NAME", ""},
    {"ByWhen", "WHEN", engine::ixDescending, "", ""}};

struct WriteCase {
  const char* what;
  Store store;
  bool cache_disabled;
  int32_t cache_size;  // small: several large pages, then the fall-back
  std::string password;
  int target;          // records the table keeps around
  bool burst;          // the throttle clock stands still
  int small_steps = 0; // steps kept at 8 records before growing to target
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

// Applies each random write to the table and to a plain vector, then compares the two. The
// position in model is the physical record number, so model must follow the table's own
// renumbering on deletes.
class RecordWrites : public TableTest, public ::testing::WithParamInterface<WriteCase> {
 protected:
  std::mt19937 rng{20261221};
  std::vector<std::vector<uint8_t>> model;  // physical records
  int32_t next_id = 1;
  uint32_t clock = 0;
  bool saw_stale_index = false;
  bool saw_single_pages = false;

  // Gives 0 to n - 1. n must be at least 1, so callers rule out an empty table first.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  // Draws from few values so that equal keys and nulls are frequent in each index. A null field
  // keeps its zero bytes and only gets its flag set.
  std::vector<uint8_t> RandomRecord(int32_t id) {
    static const char* names[] = {"", "a", "A", "ab", "Ab", "abc", "ABC", "abd", "b", "Bob",
                                  "bob", "bobby", "Zoe", nullptr};
    // Some values share a day and differ only in the time, one pair by a single millisecond, so
    // the time part decides their order.
    static const double whens[] = {StampMs(1899, 12, 29, 23, 59, 59, 123),
                                   StampMs(1899, 12, 29, 0, 0, 1), StampMs(1850, 3, 4, 12),
                                   StampMs(1850, 3, 4, 13), StampMs(1899, 12, 30),
                                   StampMs(2026, 12, 21, 7, 0, 0, 1), StampMs(2026, 12, 21, 7)};
    Rec r(m->Layout());
    const char* name = names[Pick(14)];
    if (name != nullptr) r.Str(NAME, name); else r.Null(NAME);
    if (Pick(8) == 0) r.Null(N); else r.Put<int32_t>(N, Pick(7) - 3);
    if (Pick(8) == 0) r.Null(WHEN); else r.Put<double>(WHEN, whens[Pick(7)]);
    r.Id(id);
    return r.Bytes();
  }

  // The record's bytes that the table keeps: data, id and null flags.
  size_t Kept() const { return static_cast<size_t>(m->Layout().CrcOffset); }

  // With build set, stale indexes are rebuilt before the check; without it they are skipped and
  // only noted in saw_stale_index. A failed ASSERT leaves just this function, so callers wrap it
  // in ASSERT_NO_FATAL_FAILURE.
  void CheckIndexes(bool build) {
    const int32_t n = m->Header().RecordCount;
    ASSERT_EQ(n, static_cast<int32_t>(model.size()));
    for (int32_t i = 0; i < m->IndexCount(); ++i) {
      if (build) m->EnsureIndexBuilt(i);
      if (!m->IndexValid(i)) {
        saw_stale_index = true;
        continue;
      }
      const engine::TSlIntArray& a = m->IndexArray(i);
      ASSERT_EQ(a.Count(), n) << m->Index(i).IndexName;
      // Sorted, the record numbers must read 0 to n - 1. An index of 2, 0, 1 passes; 0, 0, 2 fails
      // at k = 1, where a duplicate hides a lost record.
      std::vector<int32_t> sorted(a.Data(), a.Data() + n);
      std::sort(sorted.begin(), sorted.end());
      for (int32_t k = 0; k < n; ++k) ASSERT_EQ(sorted[k], k) << m->Index(i).IndexName;
      // Compares neighbours by the model's bytes, not by what the table reads back. Equal keys may
      // stand in either order.
      for (int32_t k = 1; k < n; ++k)
        ASSERT_LE(m->CompareKeys(m->Index(i), model[a[k - 1]].data(), model[a[k]].data()), 0)
            << m->Index(i).IndexName << " at " << k;
    }
  }

  void CheckRecords() {
    std::vector<uint8_t> rec(static_cast<size_t>(m->RecordSize()));
    for (size_t r = 0; r < model.size(); ++r) {
      m->ReadRecord(static_cast<int32_t>(r), rec.data());
      // Stops at the CRC offset, because the model's images have no CRC string filled in.
      ASSERT_TRUE(std::equal(rec.begin(), rec.begin() + Kept(), model[r].begin())) << "record " << r;
    }
  }

  // The blob text names the record's id, which updates keep, so a blob left behind when a delete
  // moves its record shows up here.
  void CheckBlobs() {
    base::TMemoryStream s;
    for (size_t r = 0; r < model.size(); ++r) {
      m->ReadBLOBValue(&s, PIC, static_cast<int32_t>(r));
      int32_t id;
      std::memcpy(&id, model[r].data() + m->Layout().DataSize, 4);
      ASSERT_EQ(std::string(s.Bytes().begin(), s.Bytes().end()), "picture " + std::to_string(id));
    }
  }

  // The record goes in first, then its blob record, then the blob's value under the new last
  // record number. A cur of -1 means no current index, and then there is no position to check.
  void Add(int32_t cur) {
    model.push_back(RandomRecord(next_id++));
    const int32_t p = m->slAddRecord(model.back().data(), cur);
    m->slAddBLOBRecord();
    const std::string pic = "picture " + std::to_string(next_id - 1);
    base::TMemoryStream s(std::vector<uint8_t>(pic.begin(), pic.end()));
    m->WriteBLOBValue(&s, PIC, static_cast<int32_t>(model.size()) - 1);
    if (cur >= 0 && m->IndexValid(cur)) {
      EXPECT_EQ(m->IndexArray(cur)[p], static_cast<int32_t>(model.size()) - 1);
    }
  }

  void Update(int32_t cur, int32_t rec_no) {
    std::vector<uint8_t> r = RandomRecord(0);
    // Keeps the old id, since the blob text is checked against it.
    std::copy_n(model[rec_no].begin() + m->Layout().DataSize, 4, r.begin() + m->Layout().DataSize);
    const int32_t p = m->slUpdateRecord(r.data(), cur, rec_no);
    model[rec_no] = r;
    if (cur >= 0 && m->IndexValid(cur)) {
      const engine::TSlIntArray& a = m->IndexArray(cur);
      // The returned position may be the record's own or the one just after it. With 5 records, 5
      // is accepted only if the last entry is this record.
      EXPECT_TRUE((p < a.Count() && a[p] == rec_no) || (p > 0 && a[p - 1] == rec_no));
    }
  }

  void Delete(int32_t cur, int32_t rec_no) {
    m->DeleteRecordWithBLOBs(cur, rec_no);
    // Mirrors the table, which fills the hole with its last record: deleting 1 of four records
    // makes record 3 the new record 1.
    model[rec_no] = model.back();
    model.pop_back();
  }
};

TEST_P(RecordWrites, EveryIndexStaysAPermutationInKeyOrder) {
  const WriteCase& c = GetParam();
  TableOptions o;
  o.store = c.store;
  o.cache_disabled = c.cache_disabled;
  o.cache_size = c.cache_size;
  o.password = c.password;
  Create(kFields, kIndexes, o);
  ASSERT_NE(m, nullptr);
  auto install_clock = [&] {
    // In a burst each reading gives the same time; otherwise each reading moves the clock on by
    // 1000.
    if (c.burst) m->SetUpkeepClock([this] { return clock; });
    else m->SetUpkeepClock([this] { return clock += 1000; });
  };
  install_clock();
  const int steps = 700 / kScale;
  for (int step = 0; step < steps; ++step) {
    // Ranges from -1, no current index, to the last index.
    const int32_t cur = Pick(m->IndexCount() + 1) - 1;
    const int32_t n = static_cast<int32_t>(model.size());
    // Below the target mostly adds, above it mostly deletes.
    const int target = step < c.small_steps ? 8 : c.target;
    // Below the target, three in four steps add and the rest update. From the target on, two in
    // seven add, two update and three delete, so the size hovers around it. An empty table always
    // gets an add, which keeps Pick(n) off zero.
    const int op = n < target ? (Pick(4) < 3 ? 0 : 3) : Pick(7);
    if (op < 2 || n == 0) {
      Add(cur);
    } else if (op < 4) {
      Update(cur, Pick(n));
    } else {
      const int32_t which[] = {n - 1, 0, n / 2, Pick(n)};  // last, first, middle
      Delete(cur, which[Pick(4)]);
    }
    ASSERT_NO_FATAL_FAILURE(CheckIndexes(false)) << "step " << step;
    if (!m->Records().LargePages()) saw_single_pages = true;
    if (step % 50 == 0) {
      ASSERT_NO_FATAL_FAILURE(CheckRecords()) << "step " << step;
    }
  }
  ASSERT_NO_FATAL_FAILURE(CheckIndexes(true));
  ASSERT_NO_FATAL_FAILURE(CheckRecords());
  ASSERT_NO_FATAL_FAILURE(CheckBlobs());
  // Small tables written in a burst leave the other indexes for a rebuild;
  // large ones keep every index in step.
  EXPECT_EQ(saw_stale_index, c.burst);
  // Only the case with cache size 6 is expected to fall back by itself; a size of 30 must keep
  // large pages to the end.
  EXPECT_EQ(saw_single_pages, c.cache_disabled || c.cache_size < 10);
  ASSERT_EQ(Reopen(), engine::kOpenOk);
  install_clock();
  ASSERT_NO_FATAL_FAILURE(CheckIndexes(false));
  // CheckIndexes passes over stale indexes, so validity after opening needs its own check.
  for (int32_t i = 0; i < m->IndexCount(); ++i) EXPECT_TRUE(m->IndexValid(i));
  ASSERT_NO_FATAL_FAILURE(CheckRecords());
  ASSERT_NO_FATAL_FAILURE(CheckBlobs());
  // Delete everything, the last record among the first.
  while (!model.empty()) {
    // Sizes divisible by 3 lose their last record, where nothing moves; the others lose record 0,
    // which the last one then replaces.
    Delete(0, model.size() % 3 == 0 ? static_cast<int32_t>(model.size()) - 1 : 0);
    ASSERT_NO_FATAL_FAILURE(CheckIndexes(false));
  }
  ASSERT_EQ(Reopen(), engine::kOpenOk);
  EXPECT_EQ(m->Header().RecordCount, 0);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tables, RecordWrites,
    ::testing::Values(WriteCase{"small", Store::Directory, false, 1000, "", 8, false},
                      WriteCase{"small_burst", Store::Directory, false, 1000, "", 8, true},
                      WriteCase{"grows_in_a_burst", Store::Memory, false, 1000, "", 60, true, 200},
                      WriteCase{"large_pages", Store::Directory, false, 30, "", 120, false},
                      WriteCase{"falls_back", Store::Directory, false, 6, "", 150, false},
                      WriteCase{"no_cache", Store::Directory, true, 1000, "", 90, false},
                      WriteCase{"encrypted", Store::Memory, true, 1000, "pw", 40, false},
                      WriteCase{"container", Store::Container, false, 1000, "", 40, false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// An index out of step with the table makes a write raise; the write then
// leaves every index to be rebuilt by the next one, which finds them right.
class BrokenIndex : public TableTest {};

TEST_F(BrokenIndex, FailedLookupRaisesAndLeavesIndexesToBeRebuilt) {
  Create({{"N", engine::ftInteger, 0, false}}, {{"ByN", "N", 0, "", ""}});
  ASSERT_NE(m, nullptr);
  // The temporary Rec lives until the end of the full call, so its Data() pointer is valid while
  // the table manager reads it.
  auto rec = [&](int32_t n, int32_t id) { return Rec(m->Layout()).Put<int32_t>(0, n).Id(id); };
  // Record i holds N = i and id i + 1, so a correct ByN, index 1, lists 0 to 14 in place.
  for (int32_t i = 0; i < 15; ++i) m->slAddRecord(rec(i, i + 1).Data(), 1);
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string message;
  };
  // The first two writes look for record 3, which the damaged index has lost; the third asks for
  // record 15, one past the last.
  const std::vector<Case> cases = {
      {"update", [&] { m->slUpdateRecord(rec(99, 4).Data(), 1, 3); },
       "TSoloDataManager.slUpdateRecord - invalid record Number, recPos = 3"},
      {"delete", [&] { m->slDeleteRecord(1, 3); },
       "TSoloDataManager.slDeleteRecord - invalid record Number, recPos = 3"},
      {"update out of range", [&] { m->slUpdateRecord(rec(1, 1).Data(), 1, 15); },
       "TSoloDataManager.slUpdateRecord - invalid record Number, recPos = 15"},
  };
  for (const Case& c : cases) {
    // Damaged anew on each pass, because the good write at the end of the pass before has rebuilt
    // the index.
    engine::TSlIntArray& a = m->IndexArray(1);
    a[3] = a[4];  // record 3 is gone from the index, record 4 twice
    const int32_t counter = m->Header().ChangeCounter;
    EXPECT_EQ(Error(c.write), c.message) << c.what;
    // The change counter rises by one even though the write raised.
    EXPECT_EQ(m->Header().ChangeCounter, counter + 1) << c.what;
    for (int32_t i = 0; i < m->IndexCount(); ++i) EXPECT_FALSE(m->IndexValid(i)) << c.what;
    // Gives record 3 its first values again, N = 3 and id 4, so the rebuilt index must be back to
    // 0 to 14 whatever the failed write did.
    m->slUpdateRecord(rec(3, 4).Data(), 1, 3);  // rebuilds first
    EXPECT_EQ(m->FindRecordPosition(1, 3), 3) << c.what;
    for (int32_t k = 0; k < 15; ++k) EXPECT_EQ(m->IndexArray(1)[k], k) << c.what;
  }
}

}  // namespace
}  // namespace engine_test
