// Photo albums at table-manager level: records each with a 300 KB random
// BLOB (a photo) and a 20 KB compressible one (a thumbnail) appended to a
// table in a container file (zlib at level 1, as albums are made), then read
// back by key in a shuffled order; beside SQLite doing the same in the same
// run: one table with two BLOB columns and an index on the key, written in
// one transaction and, a second time, in one transaction per record.
//
// Usage: bench_engine_blobs [records]   (default 2000)

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/blob_workload.h"
#include "bench/ratio.h"
#include "engine/database/database.h"
#include "engine/dataset/dataset_link.h"
#include "engine/engine_state.h"
#include "engine/table_manager/data_manager.h"
#include "storage/compression.h"
#include "testing/temp_dir.h"

namespace {

using bench::Die;
using Values = bench::TBlobValues<std::vector<uint8_t>>;

// ---- the engine ----

class Engine {
 public:
  explicit Engine(const std::string& file) : file_(file) {}

  // Builds the album from nothing: Connect(true) makes the table and sets m_, the loop adds n
  // rows, Disconnect closes it all. Creating and closing count towards the time main takes.
  void Write(const Values& v, int n) {
    std::filesystem::remove(file_);
    Connect(true);
    // Sized only after Connect, since m_ is null before the first one. The one buffer is zeroed
    // and refilled for each row.
    std::vector<uint8_t> rec(static_cast<size_t>(m_->RecordSize()));
    std::vector<uint8_t> photo, thumb;
    const engine::TRecordLayout& l = m_->Layout();
    // Auto flush stays off while a row and its two BLOBs go in. With the pair of calls at the end
    // of each pass and the last call after the loop, n rows make n + 1 calls of either kind, so
    // they balance.
    m_->DisableAutoFlush();
    for (int i = 0; i < n; ++i) {
      std::fill(rec.begin(), rec.end(), 0);
      // The key is the loop index, so the table holds exactly 0 to n - 1, the values main puts in
      // its shuffled list.
      std::memcpy(rec.data() + l.FieldOffsets[0], &i, 4);
      // Counts from 1 where the key counts from 0: the first row stores key 0 and puts 1 in the
      // four bytes at DataSize.
      const int32_t id = i + 1;
      std::memcpy(rec.data() + l.DataSize, &id, 4);
      // Comes before the BLOB writes, which address the row by its number i although slAddRecord
      // adds the row itself only after them. This numbering relies on the table being new and
      // empty.
      m_->slAddBLOBRecord();
      v.Get(i, photo, thumb);
      // The two vectors are moved from here, so nothing may read them again until v.Get fills them
      // in the next pass.
      base::TMemoryStream p(std::move(photo)), t(std::move(thumb));
      m_->WriteBLOBValue(&p, 1, i);
      m_->WriteBLOBValue(&t, 2, i);
      m_->slAddRecord(rec.data(), 1);
      m_->EnableAutoFlush(true);
      m_->DisableAutoFlush();
    }
    m_->EnableAutoFlush(false);
    Disconnect();
  }

  // Looks up each key through Find, then reads both BLOBs of that row. It returns the sum of their
  // sizes, which main holds against SQLite's sum, and a key without a row is treated as a failure.
  size_t Read(const std::vector<int>& keys) {
    Connect(false);
    size_t bytes = 0;
    base::TMemoryStream s;
    // The probe is a whole record, zeroed but for KEY, because CompareKeys sets it beside a stored
    // record and both need the same layout.
    std::vector<uint8_t> key(static_cast<size_t>(m_->RecordSize()), 0);
    const engine::TRecordLayout& l = m_->Layout();
    for (int k : keys) {
      std::memcpy(key.data() + l.FieldOffsets[0], &k, 4);
      const int32_t rec_no = Find(key.data());
      if (rec_no < 0) Die("engine: key not found");
      m_->ReadBLOBValue(&s, 1, rec_no);
      bytes += static_cast<size_t>(s.Size());
      m_->ReadBLOBValue(&s, 2, rec_no);
      bytes += static_cast<size_t>(s.Size());
    }
    Disconnect();
    return bytes;
  }

 private:
  // The database is opened first because its handle is needed to get a manager. When creating, a
  // manager of its own makes the table and is released before the one kept in m_ is fetched.
  void Connect(bool create) {
    db_.SetDatabaseName("bench");
    db_.SetDatabaseFileName(file_);
    db_.Open();
    if (create) {
      engine::TSoloDataManager* c = engine::slGetDataManager("PICTURES", db_.Handle());
      // Set before CreateTable and only when creating; the reading run sets no compression.
      c->SetCurBLOBCompression(storage::clFastest);
      // The order of this list fixes the field numbers used above: KEY is 0, PHOTO 1 and THUMB 2.
      c->CreateTable({{"KEY", engine::ftInteger, 0, true},
                      {"PHOTO", engine::ftBlob, 0, false},
                      {"THUMB", engine::ftBlob, 0, false}},
                     {{"ByKey", "KEY", engine::ixUnique, "", ""}}, false, 1000);
      engine::slReleaseDataManager(c);
    }
    m_ = engine::slGetDataManager("PICTURES", db_.Handle());
    ds_.SetDatabase(&db_);
    if (m_->ConnectDataset(&ds_) != engine::kOpenOk) Die("engine: cannot open the table");
  }

  // Undoes Connect from the inside out: the dataset, then the database, then the engine. m_ keeps
  // its old value, so it must not be used until Connect sets it again.
  void Disconnect() {
    m_->DisconnectDataset(&ds_);
    db_.Close();
    engine::ShutdownEngine();
  }

  // The key search of the unique index: the record whose key equals the
  // probe, -1 for none.
  int32_t Find(const uint8_t* key) {
    // Must come before IndexArray is read, so that the search runs on a built index.
    m_->EnsureIndexBuilt(1);
    const engine::IndexHeaderType& ix = m_->Index(1);
    const engine::TSlIntArray& a = m_->IndexArray(1);
    // The search and the comparison after it share these options, so both judge equality alike.
    const engine::TKeyOptions exact{true, false, false};
    // The result is a position in index order, not a record number; a[p] turns it into one.
    const int32_t p = m_->SearchOrder(a, a.Count(), ix, key, exact);
    // The position can lie past the last entry or on a different key, so finding one proves
    // nothing yet. The bound is tested first because a[p] does not exist when p equals a.Count().
    if (p < a.Count() && m_->CompareKeys(ix, key, m_->Records().GetRecordPtr(a[p]), exact) == 0)
      return a[p];
    return -1;
  }

  std::string file_;
  engine::TSoloDatabase db_;
  // Connect points this at db_. Being declared after it, it is destroyed before it.
  engine::TSoloDatasetBase ds_;
  engine::TSoloDataManager* m_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, and max lifts that to 1, so at least one record is
  // made.
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const test_support::TempDir dir("engine_blobs");
  const std::string ours = dir / "album.alb", theirs = dir / "album.sqlite";
  const Values values = bench::MakeBlobValues<std::vector<uint8_t>>();
  std::vector<int> keys(static_cast<size_t>(n));
  std::iota(keys.begin(), keys.end(), 0);
  // A permutation, so each key is read exactly once and the byte totals can be compared. The fixed
  // seed gives the same order in every run of one build.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
  std::printf("%d records of a %zu KB random and a %zu KB compressible BLOB; ours in a "
              "container file (zlib level 1), SQLite with default settings\n",
              n, bench::kPhoto / 1024, bench::kThumb / 1024);

  Engine engine(ours);
  const double our_write = bench::BestSeconds([&] { engine.Write(values, n); }, 1);
  const double sqlite_write = bench::BestSeconds([&] { bench::SqliteWrite(theirs, values, n, false); }, 1);
  size_t our_bytes = 0, sqlite_bytes = 0;
  const double our_read = bench::BestSeconds([&] { our_bytes = engine.Read(keys); }, 1);
  const double sqlite_read = bench::BestSeconds([&] { sqlite_bytes = bench::SqliteReadByKey(theirs, keys); }, 1);
  // Times are worth comparing only if both sides delivered the same amount of data, so this comes
  // before any ratio is printed.
  if (our_bytes != sqlite_bytes) Die("the two read back different amounts");
  // Both sizes are taken before the per-record run below writes to the same SQLite file again, so
  // they belong to the files that were read.
  const double our_size = static_cast<double>(std::filesystem::file_size(ours));
  const double sqlite_size = static_cast<double>(std::filesystem::file_size(theirs));
  const double sqlite_per_record =
      bench::BestSeconds([&] { bench::SqliteWrite(theirs, values, n, true); }, 1);
  std::printf("write: ours %.2f s, SQLite %.2f s (one transaction), %.2f s (one per record)\n",
              our_write, sqlite_write, sqlite_per_record);
  std::printf("read:  ours %.2f s, SQLite %.2f s; file: ours %.1f MB, SQLite %.1f MB\n", our_read,
              sqlite_read, our_size / 1e6, sqlite_size / 1e6);
  bench::PrintRatio("blob_write_vs_sqlite", our_write, sqlite_write);
  bench::PrintRatio("blob_write_vs_sqlite_per_record", our_write, sqlite_per_record);
  bench::PrintRatio("blob_read_vs_sqlite", our_read, sqlite_read);
  bench::PrintRatio("blob_file_size_vs_sqlite", our_size, sqlite_size);
  return 0;
}
