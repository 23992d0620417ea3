// The picture list of an album as the main window loads it when the album
// is selected: every field of every PICTURES row in index order (category,
// file name), no BLOB read, then sorted and spread over tabs of 4 x 3
// places; beside SQLite selecting the same columns of the same rows in the
// same order (an index on the two columns, NOCASE) into the same entries.
// Both albums hold the same rows with their thumbnails and pictures, and
// both are open and warm before the timing.
//
// Usage: bench_album_list [pictures]   (default 10000)
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/blob_workload.h"
#include "bench/ratio.h"
#include "editor/album_schema.h"
#include "editor/album_slots.h"
#include "editor/picture_records.h"
#include "engine/engine_state.h"
#include "testing/temp_dir.h"

namespace {

struct Row {
  std::string file, category, caption, size;
  double date;
};

// Ten categories, captions on most pictures, the picture 3 KB, the
// thumbnail 600 bytes. Names and categories use letters, digits and one
// underscore only, where both orders agree.
std::vector<Row> Rows(int n) {
  std::vector<Row> rows;
  char name[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", (i * 7919) % n);
    rows.push_back({name, "Cat" + std::to_string(i % 10),
                    i % 5 == 0 ? "" : "Caption " + std::to_string(i),
                    std::to_string(100 + i % 900) + ".25", 44000.0 + i % 365});
  }
  return rows;
}

void WriteOurs(const std::string& file, const std::vector<Row>& rows) {
  engine::TSoloDatabase db;
  db.SetDatabaseName("maker");
  db.SetDatabaseFileName(file);
  db.CreateDatabase();
  db.Open();
  engine::TSoloTable t;
  t.SetDatabaseName("maker");
  editor::DefinePicturesTable(t);
  t.CreateTable();
  t.Open();
  const std::string picture(3000, 'p'), thumb(600, 't');
  for (const Row& r : rows) {
    t.Append();
    t.SetFieldValues("FILENAME", r.file);
    t.SetFieldValues("CATEGORY", r.category);
    t.SetFieldValues("PICDATE", base::Variant::Date(r.date));
    t.SetFieldValues("FILESIZE", r.size);
    if (!r.caption.empty()) t.SetFieldValues("CAPTION", r.caption);
    t.SetFieldValues("THUMBSIZE", "80x80");
    t.SetFieldValues("CRC", 1234);
    t.SetFieldValues("THUMB", thumb);
    t.SetFieldValues("PICTURE", picture);
    t.Post();
  }
  engine::TSoloTable c;
  c.SetDatabaseName("maker");
  editor::DefineCategoryTable(c);
  c.CreateTable();
}

void WriteTheirs(sqlite3* db, const std::vector<Row>& rows) {
  bench::SqliteExec(
      db,
      "CREATE TABLE PICTURES (FILENAME TEXT NOT NULL, CATEGORY TEXT, PICDATE REAL, "
      "FILESIZE TEXT, CAPTION TEXT, THUMBSIZE TEXT, CRC INTEGER, THUMB BLOB, PICTURE BLOB, "
      "NOTES TEXT)");
  bench::SqliteExec(
      db, "CREATE INDEX FNAMECAT ON PICTURES (CATEGORY COLLATE NOCASE, FILENAME COLLATE NOCASE)");
  bench::SqliteExec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO PICTURES VALUES (?, ?, ?, ?, ?, '80x80', 1234, ?, ?, NULL)",
                     -1, &insert, nullptr);
  const std::string picture(3000, 'p'), thumb(600, 't');
  for (const Row& r : rows) {
    sqlite3_bind_text(insert, 1, r.file.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, r.category.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_double(insert, 3, r.date);
    sqlite3_bind_text(insert, 4, r.size.c_str(), -1, SQLITE_STATIC);
    if (r.caption.empty()) {
      sqlite3_bind_null(insert, 5);
    } else {
      sqlite3_bind_text(insert, 5, r.caption.c_str(), -1, SQLITE_STATIC);
    }
    sqlite3_bind_blob(insert, 6, thumb.data(), static_cast<int>(thumb.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 7, picture.data(), static_cast<int>(picture.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) bench::Die("sqlite: insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  bench::SqliteExec(db, "COMMIT");
}

std::string Text(sqlite3_stmt* s, int column) {
  const unsigned char* t = sqlite3_column_text(s, column);
  return t == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(t));
}

std::vector<editor::AList> SelectTheirs(sqlite3* db) {
  std::vector<editor::AList> list;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT FILENAME, CAPTION, CATEGORY, FILESIZE, PICDATE, THUMBSIZE, CRC, "
                     "NOTES IS NOT NULL AND NOTES <> '' FROM PICTURES "
                     "ORDER BY CATEGORY COLLATE NOCASE, FILENAME COLLATE NOCASE",
                     -1, &select, nullptr);
  while (sqlite3_step(select) == SQLITE_ROW) {
    editor::AList e;
    e.FileName = Text(select, 0);
    e.Caption = Text(select, 1);
    e.Category = Text(select, 2);
    e.FileSize = Text(select, 3);
    e.PicDate = e.PicDate2 = sqlite3_column_double(select, 4);
    e.HasNotes = sqlite3_column_int(select, 7) != 0;
    list.push_back(std::move(e));
  }
  sqlite3_finalize(select);
  return list;
}

class NoPrompts : public editor::TAlbumPrompts {
 public:
  void Message(Box, const std::string& text) override { bench::Die(text); }
  bool AskPassword(const std::string&, std::string&) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  const test_support::TempDir dir("album_list");
  const std::string ours = dir / "album.alb", theirs = dir / "album.sqlite";
  const std::vector<Row> rows = Rows(n);
  WriteOurs(ours, rows);
  sqlite3* lite = bench::SqliteOpen(theirs);
  WriteTheirs(lite, rows);
  std::printf(
      "the picture list and tabs of an album of %d pictures; ours from the album's "
      "container, SQLite with default settings\n",
      n);
  {
    NoPrompts prompts;
    editor::TAlbumSlots slots(prompts);
    if (!slots.AlbumOpen(ours)) bench::Die("the album does not open");
    editor::TPictureRecords records;
    records.ThumbSortOrder = 1;  // file name: the order SQLite is asked for
    std::vector<editor::AList> reference;
    const auto load = [&] {
      records.Clear();
      records.LoadAlbumRecords(slots.Slot1.ThumbTable, ours);
    };
    const auto select = [&] { reference = SelectTheirs(lite); };
    load();
    select();
    if (records.PictureList.size() != reference.size())
      bench::Die("the two lists differ in length");
    for (size_t i = 0; i < reference.size(); ++i)
      if (records.PictureList[i].FileName != reference[i].FileName)
        bench::Die("the two lists differ at " + std::to_string(i));
    bench::Compare("album_list_load_vs_sqlite", load, select);
    std::printf("%zu pictures on %zu tabs\n", records.PictureList.size(), records.Tabs.size());
  }
  sqlite3_close(lite);
  engine::ShutdownEngine();
  return 0;
}
