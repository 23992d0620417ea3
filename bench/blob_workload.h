// The photo-album workload of the BLOB benchmarks: records each with a
// 300 KB random BLOB (a photo) and a 20 KB compressible one (a thumbnail),
// and SQLite doing the same work as the reference: one table with two BLOB
// columns and a unique index on the key.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr size_t kPhoto = 300 * 1024;
constexpr size_t kThumb = 20 * 1024;
constexpr int kPool = 16;

[[noreturn]] inline void Die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// Bytes is std::vector<uint8_t> or std::string: whatever the caller hands on.
template <typename Bytes>
struct TBlobValues {
  std::vector<Bytes> photos, thumbs;
  // Record i's values: a pool entry with i in its first bytes.
  void Get(int i, Bytes& photo, Bytes& thumb) const {
    photo = photos[static_cast<size_t>(i % kPool)];
    thumb = thumbs[static_cast<size_t>(i % kPool)];
    std::memcpy(photo.data(), &i, sizeof i);
    std::memcpy(thumb.data(), &i, sizeof i);
  }
};

template <typename Bytes>
TBlobValues<Bytes> MakeBlobValues() {
  using Byte = typename Bytes::value_type;
  TBlobValues<Bytes> v;
  std::mt19937_64 rng(7);
  for (int k = 0; k < kPool; ++k) {
    Bytes photo(kPhoto, Byte(0)), thumb(kThumb, Byte(0));
    for (size_t i = 0; i < kPhoto; i += 8) {
      const uint64_t x = rng();
      std::memcpy(photo.data() + i, &x, 8);
    }
    for (size_t i = 0; i < kThumb; ++i)  // a smooth picture: long runs, few values
      thumb[i] = static_cast<Byte>((i / 64 + k) % 7 * 30 + (rng() % 4 == 0));
    v.photos.push_back(std::move(photo));
    v.thumbs.push_back(std::move(thumb));
  }
  return v;
}

inline void SqliteExec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
    Die(std::string("sqlite: ") + error);
}

inline sqlite3* SqliteOpen(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Die("sqlite: open");
  return db;
}

// n records in one transaction, or in one transaction per record.
template <typename Bytes>
void SqliteWrite(const std::string& file, const TBlobValues<Bytes>& v, int n, bool per_record) {
  std::filesystem::remove(file);
  sqlite3* db = SqliteOpen(file);
  SqliteExec(db, "CREATE TABLE pictures(key INTEGER NOT NULL, photo BLOB, thumb BLOB)");
  SqliteExec(db, "CREATE UNIQUE INDEX bykey ON pictures(key)");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO pictures VALUES(?, ?, ?)", -1, &insert, nullptr);
  if (!per_record) SqliteExec(db, "BEGIN");
  Bytes photo, thumb;
  for (int i = 0; i < n; ++i) {
    v.Get(i, photo, thumb);
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_blob(insert, 2, photo.data(), static_cast<int>(photo.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 3, thumb.data(), static_cast<int>(thumb.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) Die("sqlite: insert");
    sqlite3_reset(insert);
  }
  if (!per_record) SqliteExec(db, "COMMIT");
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// Both BLOBs of a selected row copied out, as a value of ours is; answers
// the bytes copied.
template <typename Bytes>
size_t SqliteCopyRow(sqlite3_stmt* select, Bytes& out) {
  using Byte = typename Bytes::value_type;
  size_t bytes = 0;
  for (int c = 0; c < 2; ++c) {
    const auto* p = static_cast<const Byte*>(sqlite3_column_blob(select, c));
    out.assign(p, p + sqlite3_column_bytes(select, c));
    bytes += out.size();
  }
  return bytes;
}

// The rows of the keys, one look-up each.
inline size_t SqliteReadByKey(const std::string& file, const std::vector<int>& keys) {
  sqlite3* db = SqliteOpen(file);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT photo, thumb FROM pictures WHERE key = ?", -1, &select, nullptr);
  size_t bytes = 0;
  std::vector<uint8_t> out;
  for (int k : keys) {
    sqlite3_bind_int(select, 1, k);
    if (sqlite3_step(select) != SQLITE_ROW) Die("sqlite: key not found");
    bytes += SqliteCopyRow(select, out);
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return bytes;
}

// Every row in key order.
inline size_t SqliteReadInKeyOrder(const std::string& file) {
  sqlite3* db = SqliteOpen(file);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT photo, thumb FROM pictures ORDER BY key", -1, &select, nullptr);
  size_t bytes = 0;
  std::string out;
  while (sqlite3_step(select) == SQLITE_ROW) bytes += SqliteCopyRow(select, out);
  sqlite3_finalize(select);
  sqlite3_close(db);
  return bytes;
}

}  // namespace bench
