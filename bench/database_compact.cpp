// Compaction of a 500 MB album with 30 % of its pictures deleted: records
// each with a 300 KB random BLOB (a photo) and a 20 KB compressible one (a
// thumbnail) appended through the table component to a table in a
// container file (zlib at level 1, as albums are made), three records in
// ten deleted, then CompactDatabase; beside SQLite holding the same rows,
// the same rows deleted, then VACUUM, in the same run. Each round works on
// fresh copies of both files, made untimed, so both start from a warm cache.
//
// Usage: bench_database_compact [records]   (default 1600, about 500 MB)

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "bench/album_table.h"
#include "bench/blob_workload.h"
#include "bench/ratio.h"
#include "engine/database/database.h"
#include "engine/engine_state.h"
#include "testing/temp_dir.h"

namespace {

using Values = bench::TBlobValues<std::string>;

// The records whose key is 0, 1 or 2 modulo 10 are the deleted ones.
bool Deleted(int key) { return key % 10 < 3; }

void MakeAlbum(const std::string& file, const Values& v, int n) {
  bench::WithAlbumTable(file, [&](engine::TSoloTable& t) {
    t.CreateTable();
    t.Open();
    bench::AppendPictures(t, v, n);
    for (t.First(); !t.Eof();) {
      if (Deleted(t.FieldValues("KEY").AsInteger()))
        t.Delete();
      else
        t.Next();
    }
  });
}

void MakeSqlite(const std::string& file, const Values& v, int n) {
  bench::SqliteWrite(file, v, n, false);
  sqlite3* db = bench::SqliteOpen(file);
  bench::SqliteExec(db, "DELETE FROM pictures WHERE key % 10 < 3");
  sqlite3_close(db);
}

void Compact(const std::string& file) {
  {
    engine::TSoloDatabase db;
    db.SetDatabaseName("bench");
    db.SetDatabaseFileName(file);
    std::string log;
    if (!db.CompactDatabase(log)) bench::Die("CompactDatabase failed: " + log);
  }
  engine::ShutdownEngine();
}

void Vacuum(const std::string& file) {
  sqlite3* db = bench::SqliteOpen(file);
  bench::SqliteExec(db, "VACUUM");
  sqlite3_close(db);
}

void FreshCopy(const std::string& from, const std::string& to) {
  std::filesystem::remove(to);
  std::filesystem::copy_file(from, to);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1600;
  const test_support::TempDir dir("database_compact");
  const std::string ours = dir / "album.alb", theirs = dir / "album.sqlite";
  const std::string our_work = dir / "work.alb", their_work = dir / "work.sqlite";
  const Values values = bench::MakeBlobValues<std::string>();
  MakeAlbum(ours, values, n);
  MakeSqlite(theirs, values, n);
  std::printf("%d records of a %zu KB random and a %zu KB compressible BLOB, 30 %% deleted; "
              "ours %.1f MB, SQLite %.1f MB before compaction\n",
              n, bench::kPhoto / 1024, bench::kThumb / 1024,
              static_cast<double>(std::filesystem::file_size(ours)) / 1e6,
              static_cast<double>(std::filesystem::file_size(theirs)) / 1e6);
  double our_time = 1e300, sqlite_time = 1e300;
  for (int round = 0; round < 3; ++round) {
    FreshCopy(theirs, their_work);
    sqlite_time = std::min(sqlite_time, bench::BestSeconds([&] { Vacuum(their_work); }, 1));
    FreshCopy(ours, our_work);
    our_time = std::min(our_time, bench::BestSeconds([&] { Compact(our_work); }, 1));
  }
  std::printf("compaction: ours %.2f s to %.1f MB, SQLite VACUUM %.2f s to %.1f MB\n", our_time,
              static_cast<double>(std::filesystem::file_size(our_work)) / 1e6, sqlite_time,
              static_cast<double>(std::filesystem::file_size(their_work)) / 1e6);
  bench::PrintRatio("compact_vs_sqlite_vacuum", our_time, sqlite_time);
  return 0;
}
