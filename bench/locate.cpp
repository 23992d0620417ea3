// Locate on the album's key: 10,000 searches on "CATEGORY;FILENAME",
// ignoring case, in a PICTURES table of 50,000 rows held in a container
// file, served by the FNAMECAT index; beside SQLite in the same run: the
// same rows with an index on both columns (NOCASE), one prepared indexed
// SELECT per key.
//
// Usage: bench_locate [rows] [searches]   (default 50000 10000)

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/blob_workload.h"
#include "bench/ratio.h"
#include "engine/database/database.h"
#include "engine/dataset/solo_table.h"
#include "engine/engine_state.h"
#include "testing/temp_dir.h"

namespace {

struct Row {
  std::string category, file;
};

std::vector<Row> MakeRows(int n) {
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({"Category " + std::to_string(i % 50), "IMG_" + std::to_string(100000 + i) + ".JPG"});
  return rows;
}

// The keys searched, in lower case, each a row's.
std::vector<Row> MakeKeys(const std::vector<Row>& rows, int n) {
  std::mt19937 random(7);
  std::vector<Row> keys;
  for (int i = 0; i < n; ++i) {
    Row k = rows[random() % rows.size()];
    std::transform(k.category.begin(), k.category.end(), k.category.begin(), ::tolower);
    std::transform(k.file.begin(), k.file.end(), k.file.begin(), ::tolower);
    keys.push_back(k);
  }
  return keys;
}

void DefinePictures(engine::TSoloTable& t) {
  t.SetDatabaseName("bench");
  t.SetTableName("PICTURES");
  t.FieldDefs().Add("FILENAME", data::ftString, 150, true);
  t.FieldDefs().Add("CATEGORY", data::ftString, 20);
  t.FieldDefs().Add("CAPTION", data::ftString, 100);
  t.IndexDefs().Add("FNAMECAT", "CATEGORY;FILENAME", data::ixCaseInsensitive);
}

size_t SqliteLocate(const std::string& file, const std::vector<Row>& keys) {
  sqlite3* db = bench::SqliteOpen(file);
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT rowid FROM pictures WHERE category = ?1 AND filename = ?2 LIMIT 1", -1,
                         &select, nullptr) != SQLITE_OK)
    bench::Die("sqlite: prepare");
  size_t found = 0;
  for (const Row& k : keys) {
    sqlite3_bind_text(select, 1, k.category.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(select, 2, k.file.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(select) == SQLITE_ROW) ++found;
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return found;
}

void SqliteWriteRows(const std::string& file, const std::vector<Row>& rows) {
  std::filesystem::remove(file);
  sqlite3* db = bench::SqliteOpen(file);
  bench::SqliteExec(db,
                    "CREATE TABLE pictures (filename TEXT NOT NULL COLLATE NOCASE, "
                    "category TEXT COLLATE NOCASE, caption TEXT);"
                    "CREATE INDEX fnamecat ON pictures (category, filename)");
  bench::SqliteExec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO pictures VALUES (?1, ?2, 'caption')", -1, &insert, nullptr);
  for (const Row& r : rows) {
    sqlite3_bind_text(insert, 1, r.file.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, r.category.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) bench::Die("sqlite: insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  bench::SqliteExec(db, "COMMIT");
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50000;
  const int searches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
  const test_support::TempDir dir("locate");
  const std::string ours = dir / "album.alb", theirs = dir / "album.sqlite";
  const std::vector<Row> rows = MakeRows(n);
  const std::vector<Row> keys = MakeKeys(rows, searches);
  std::printf("%d Locate calls on CATEGORY;FILENAME ignoring case in %d rows; ours in a container "
              "file, SQLite with an index on both columns\n",
              searches, n);
  SqliteWriteRows(theirs, rows);
  size_t our_found = 0, sqlite_found = 0;
  // Each round times both sides one after the other, so that a change of
  // the machine's load between them does not pass for a difference of
  // theirs; the best round of each side counts.
  constexpr int kRounds = 5;
  double our_time = 1e300, sqlite_time = 1e300;
  {
    engine::TSoloDatabase db;
    db.SetDatabaseName("bench");
    db.SetDatabaseFileName(ours);
    db.Open();
    engine::TSoloTable t;
    DefinePictures(t);
    t.CreateTable();
    t.Open();
    for (const Row& r : rows) t.AppendRecord({r.file, r.category, "caption"});
    // Searched as an album opened for browsing: the written rows on disk.
    t.Close();
    t.Open();
    for (int round = 0; round < kRounds; ++round) {
      our_time = std::min(our_time, bench::BestSeconds([&] {
        our_found = 0;
        for (const Row& k : keys)
          if (t.Locate("CATEGORY;FILENAME", base::Variant::Array({k.category, k.file}), data::loCaseInsensitive))
            ++our_found;
      }, 1));
      sqlite_time = std::min(sqlite_time, bench::BestSeconds([&] { sqlite_found = SqliteLocate(theirs, keys); }, 1));
    }
    t.Close();
  }
  engine::ShutdownEngine();
  if (our_found != sqlite_found || our_found != keys.size()) bench::Die("the two found different rows");
  std::printf("ours %.3f s, SQLite %.3f s\n", our_time, sqlite_time);
  bench::PrintRatio("locate_vs_sqlite", our_time, sqlite_time);
  return 0;
}
