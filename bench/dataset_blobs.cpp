// bench-libs: engine SQLite::SQLite3
// Photo albums through the table component: records each with a 300 KB
// random BLOB (a photo) and a 20 KB compressible one (a thumbnail) appended
// with Append, FieldValues and Post to a table in a container file (zlib at
// level 1, as albums are made), then a walk in key order reading both
// BLOBs; beside SQLite doing the same in the same run: one table with two
// BLOB columns and an index on the key, written in one transaction and
// read back in key order.
//
// Usage: bench_dataset_blobs [records]   (default 1000)
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio.h"
#include "engine/database.h"
#include "engine/engine_state.h"
#include "engine/solo_table.h"
#include "storage/compression.h"

namespace {

constexpr size_t kPhoto = 300 * 1024;
constexpr size_t kThumb = 20 * 1024;
constexpr int kPool = 16;

struct Values {
  std::vector<std::string> photos, thumbs;
  // Record i's values: a pool entry with i in its first bytes.
  void Get(int i, std::string& photo, std::string& thumb) const {
    photo = photos[static_cast<size_t>(i % kPool)];
    thumb = thumbs[static_cast<size_t>(i % kPool)];
    std::memcpy(photo.data(), &i, sizeof i);
    std::memcpy(thumb.data(), &i, sizeof i);
  }
};

Values MakeValues() {
  Values v;
  std::mt19937_64 rng(7);
  for (int k = 0; k < kPool; ++k) {
    std::string photo(kPhoto, '\0'), thumb(kThumb, '\0');
    for (size_t i = 0; i < kPhoto; i += 8) {
      const uint64_t x = rng();
      std::memcpy(photo.data() + i, &x, 8);
    }
    for (size_t i = 0; i < kThumb; ++i)  // a smooth picture: long runs, few values
      thumb[i] = static_cast<char>((i / 64 + k) % 7 * 30 + (rng() % 4 == 0));
    v.photos.push_back(std::move(photo));
    v.thumbs.push_back(std::move(thumb));
  }
  return v;
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// ---- the table component ----

class Album {
 public:
  explicit Album(const std::string& file) : file_(file) {}

  void Write(const Values& v, int n) {
    std::filesystem::remove(file_);
    Run([&](engine::TSoloTable& t) {
      t.CreateTable();
      t.Open();
      std::string photo, thumb;
      for (int i = 0; i < n; ++i) {
        v.Get(i, photo, thumb);
        t.Append();
        t.SetFieldValues("KEY", i);
        t.SetFieldValues("PHOTO", std::move(photo));  // the value is handed over, not copied
        t.SetFieldValues("THUMB", std::move(thumb));
        t.Post();
      }
    });
  }

  size_t Read() {
    size_t bytes = 0;
    Run([&](engine::TSoloTable& t) {
      t.SetIndexName("ByKey");
      t.Open();
      for (t.First(); !t.Eof(); t.Next()) {
        bytes += t.FieldValues("PHOTO").AsString().size();
        bytes += t.FieldValues("THUMB").AsString().size();
      }
    });
    return bytes;
  }

 private:
  template <typename Work>
  void Run(Work work) {
    {
      engine::TSoloDatabase db;
      db.SetDatabaseName("bench");
      db.SetDatabaseFileName(file_);
      db.Open();
      engine::TSoloTable t;
      t.SetDatabaseName("bench");
      t.SetTableName("PICTURES");
      t.FieldDefs().Add("KEY", data::ftInteger, 0, true);
      t.FieldDefs().Add("PHOTO", data::ftBlob);
      t.FieldDefs().Add("THUMB", data::ftBlob);
      t.IndexDefs().Add("ByKey", "KEY", data::ixUnique);
      t.SetBLOBCompression(storage::clFastest);
      work(t);
      t.Close();
    }
    engine::ShutdownEngine();
  }

  std::string file_;
};

// ---- SQLite ----

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) Die(std::string("sqlite: ") + error);
}

void SqliteWrite(const std::string& file, const Values& v, int n) {
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Die("sqlite: open");
  Exec(db, "CREATE TABLE pictures(key INTEGER NOT NULL, photo BLOB, thumb BLOB)");
  Exec(db, "CREATE UNIQUE INDEX bykey ON pictures(key)");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO pictures VALUES(?, ?, ?)", -1, &insert, nullptr);
  Exec(db, "BEGIN");
  std::string photo, thumb;
  for (int i = 0; i < n; ++i) {
    v.Get(i, photo, thumb);
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_blob(insert, 2, photo.data(), static_cast<int>(photo.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 3, thumb.data(), static_cast<int>(thumb.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) Die("sqlite: insert");
    sqlite3_reset(insert);
  }
  Exec(db, "COMMIT");
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

size_t SqliteRead(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Die("sqlite: open");
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT photo, thumb FROM pictures ORDER BY key", -1, &select, nullptr);
  size_t bytes = 0;
  std::string out;
  while (sqlite3_step(select) == SQLITE_ROW) {
    for (int c = 0; c < 2; ++c) {  // copied out, as a field value of ours is
      const auto* p = static_cast<const char*>(sqlite3_column_blob(select, c));
      out.assign(p, p + sqlite3_column_bytes(select, c));
      bytes += out.size();
    }
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  char pattern[] = "/tmp/dataset_blobs_XXXXXX";
  if (mkdtemp(pattern) == nullptr) Die("no temporary folder");
  const std::string dir = pattern;
  const std::string ours = dir + "/album.alb", theirs = dir + "/album.sqlite";
  const Values values = MakeValues();
  std::printf("%d records of a %zu KB random and a %zu KB compressible BLOB through the table "
              "component; ours in a container file (zlib level 1), SQLite with default settings\n",
              n, kPhoto / 1024, kThumb / 1024);
  Album album(ours);
  const double our_write = bench::BestSeconds([&] { album.Write(values, n); }, 1);
  const double sqlite_write = bench::BestSeconds([&] { SqliteWrite(theirs, values, n); }, 1);
  size_t our_bytes = 0, sqlite_bytes = 0;
  const double our_read = bench::BestSeconds([&] { our_bytes = album.Read(); }, 1);
  const double sqlite_read = bench::BestSeconds([&] { sqlite_bytes = SqliteRead(theirs); }, 1);
  if (our_bytes != sqlite_bytes) Die("the two read back different amounts");
  std::printf("write: ours %.2f s, SQLite %.2f s; read: ours %.2f s, SQLite %.2f s\n", our_write,
              sqlite_write, our_read, sqlite_read);
  bench::PrintRatio("dataset_blob_write_vs_sqlite", our_write, sqlite_write);
  bench::PrintRatio("dataset_blob_read_vs_sqlite", our_read, sqlite_read);
  std::filesystem::remove_all(dir);
  return 0;
}
