// Photo albums through the table component: records each with a 300 KB
// random BLOB (a photo) and a 20 KB compressible one (a thumbnail) appended
// with Append, FieldValues and Post to a table in a container file (zlib at
// level 1, as albums are made), then a walk in key order reading both
// BLOBs; beside SQLite doing the same in the same run: one table with two
// BLOB columns and an index on the key, written in one transaction and
// read back in key order.
//
// Usage: bench_dataset_blobs [records]   (default 1000)

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/album_table.h"
#include "bench/blob_workload.h"
#include "bench/ratio.h"
#include "testing/temp_dir.h"

namespace {

using Values = bench::TBlobValues<std::string>;

// ---- the table component ----

class Album {
 public:
  explicit Album(const std::string& file) : file_(file) {}

  void Write(const Values& v, int n) {
    std::filesystem::remove(file_);
    bench::WithAlbumTable(file_, [&](engine::TSoloTable& t) {
      t.CreateTable();
      t.Open();
      bench::AppendPictures(t, v, n);
    });
  }

  size_t Read() {
    size_t bytes = 0;
    bench::WithAlbumTable(file_, [&](engine::TSoloTable& t) {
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
  std::string file_;
};

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const test_support::TempDir dir("dataset_blobs");
  const std::string ours = dir / "album.alb", theirs = dir / "album.sqlite";
  const Values values = bench::MakeBlobValues<std::string>();
  std::printf("%d records of a %zu KB random and a %zu KB compressible BLOB through the table "
              "component; ours in a container file (zlib level 1), SQLite with default settings\n",
              n, bench::kPhoto / 1024, bench::kThumb / 1024);
  Album album(ours);
  const double our_write = bench::BestSeconds([&] { album.Write(values, n); }, 1);
  const double sqlite_write = bench::BestSeconds([&] { bench::SqliteWrite(theirs, values, n, false); }, 1);
  size_t our_bytes = 0, sqlite_bytes = 0;
  const double our_read = bench::BestSeconds([&] { our_bytes = album.Read(); }, 1);
  const double sqlite_read = bench::BestSeconds([&] { sqlite_bytes = bench::SqliteReadInKeyOrder(theirs); }, 1);
  if (our_bytes != sqlite_bytes) bench::Die("the two read back different amounts");
  std::printf("write: ours %.2f s, SQLite %.2f s; read: ours %.2f s, SQLite %.2f s\n", our_write,
              sqlite_write, our_read, sqlite_read);
  bench::PrintRatio("dataset_blob_write_vs_sqlite", our_write, sqlite_write);
  bench::PrintRatio("dataset_blob_read_vs_sqlite", our_read, sqlite_read);
  return 0;
}
