/*
 * Turns constant lists of fields and indexes into table definitions, and builds new album files
 * from two of them. The table functions pass their lists to one template, which only configures
 * the component; CreateTable later writes the structure to disk. The album slots apply the same
 * picture and category definitions to the tables with which they open existing files. A change to
 * those lists therefore affects both creating and opening albums.
 */
#include "editor/album_schema.h"

#include <cstdio>
#include <string>

#include "engine/database/database.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "storage/compression.h"

namespace editor {
namespace {

using data::ftBlob;
using data::ftDateTime;
using data::ftGraphic;
using data::ftInteger;
using data::ftMemo;
using data::ftString;

// One column. The size is the text length for ftString and 0 for the other types used here.
struct FieldSpec {
  const char* name;
  data::TFieldType type;
  int size;
  bool required;
};

struct IndexSpec {
  const char* name;
  // Field names joined by semicolons, the leading sort field first.
  const char* fields;
  data::TIndexOptions options;
};

// The array sizes are deduced from the lists, so a row added to a list needs no count changed
// elsewhere.
template <size_t NF, size_t NI>
void Define(engine::TSoloTable& t, const char* table, const FieldSpec (&fields)[NF],
            const IndexSpec (&indexes)[NI], const char* index_name) {
  t.SetTableName(table);
  // Clearing both lists first lets a table be defined again without doubled entries.
  t.FieldDefs().Clear();
  for (const FieldSpec& f : fields) t.FieldDefs().Add(f.name, f.type, f.size, f.required);
  t.IndexDefs().Clear();
  for (const IndexSpec& i : indexes) t.IndexDefs().Add(i.name, i.fields, i.options);
  t.SetStoreDefs(true);
  t.SetBLOBCompression(storage::clFastest);
  t.SetCacheEnabled(true);
  t.SetAutoIndexes(false);
  t.SetFilterOptions(0);
  t.SetIndexName(index_name);
}

}  // namespace

void DefineThumbsTable(engine::TSoloTable& t) {
  static const FieldSpec fields[] = {
      {"FILENAME", ftString, 500, false}, {"PICDATE", ftDateTime, 0, false},
      {"FILESIZE", ftString, 20, false},  {"CRC", ftInteger, 0, false},
      {"CAPTION", ftString, 100, false},  {"THUMBSIZE", ftString, 10, false},
      {"THUMB", ftGraphic, 0, false},     {"NOTES", ftMemo, 0, false}};
  // The field id79040 is the hidden record id, which is why the field list lacks it; the other
  // tables follow the same pattern. FNAME is not unique, so the index itself does not refuse a
  // second row for one file.
  static const IndexSpec indexes[] = {{"@id79040", "id79040", data::ixUnique},
                                      {"FNAME", "FILENAME", data::ixCaseInsensitive}};
  Define(t, "THUMBS", fields, indexes, "FNAME");
}

void DefineMenuSectionsTable(engine::TSoloTable& t) {
  static const FieldSpec fields[] = {
      {"SECTIONID", ftInteger, 0, false}, {"CAPTION", ftString, 50, false},
      {"OPENED", ftString, 1, false},     {"BCOLOR", ftString, 50, false},
      {"FCOLOR", ftString, 50, false},    {"DESC", ftMemo, 0, false}};
  static const IndexSpec indexes[] = {{"@id30389", "id30389", data::ixUnique},
                                      {"SECTID", "SECTIONID", 0}};
  Define(t, "MSECTION", fields, indexes, "SECTID");
}

void DefineMenuItemsTable(engine::TSoloTable& t) {
  static const FieldSpec fields[] = {
      {"SECTIONID", ftInteger, 0, false}, {"ITEMID", ftInteger, 0, false},
      {"TYPE", ftInteger, 0, false},      {"CAPTION", ftString, 50, false},
      {"LOC", ftString, kLocSize, false}, {"DESC", ftMemo, 0, false}};
  // SECTITEM sorts by section, then by position: rows (2,1), (1,2), (1,1) are walked as (1,1),
  // (1,2), (2,1). It does not refuse two items with the same pair.
  static const IndexSpec indexes[] = {{"@id42532", "id42532", data::ixUnique},
                                      {"SECTITEM", "SECTIONID;ITEMID", 0}};
  Define(t, "MITEM", fields, indexes, "SECTITEM");
}

void DefineMenuConfigTable(engine::TSoloTable& t) {
  static const FieldSpec fields[] = {{"RECORDID", ftInteger, 0, false},
                                     {"NAME", ftString, 25, false},
                                     {"VERSION", ftString, 25, false},
                                     {"INSTALL", ftDateTime, 0, false}};
  static const IndexSpec indexes[] = {{"@id6157", "id6157", data::ixUnique}};
  Define(t, "CONFIG", fields, indexes, "");
}

// CATEGORY leads the index, so the pictures of one category lie together. Its 20 characters match
// the name size in the category table; the two must change together or a name may fit one table
// and not the other.
void DefinePicturesTable(engine::TSoloTable& t) {
  static const FieldSpec fields[] = {
      {"FILENAME", ftString, 150, true}, {"CATEGORY", ftString, 20, false},
      {"PICDATE", ftDateTime, 0, false}, {"FILESIZE", ftString, 20, false},
      {"CAPTION", ftString, 100, false}, {"THUMBSIZE", ftString, 10, false},
      {"CRC", ftInteger, 0, false},      {"THUMB", ftBlob, 0, false},
      {"PICTURE", ftBlob, 0, false},     {"NOTES", ftMemo, 0, false}};
  static const IndexSpec indexes[] = {{"@id20449", "id20449", data::ixUnique},
                                      {"FNAMECAT", "CATEGORY;FILENAME", data::ixCaseInsensitive}};
  Define(t, "PICTURES", fields, indexes, "FNAMECAT");
}

void DefineCategoryTable(engine::TSoloTable& t) {
  static const FieldSpec fields[] = {{"CATEGORY", ftString, 20, true},
                                     {"CATEGORYX", ftString, 1, false}};
  // This index is not unique, so duplicate names have to be refused before a row is posted.
  static const IndexSpec indexes[] = {{"@id52318", "id52318", data::ixUnique},
                                      {"CATEGORY", "CATEGORY", data::ixCaseInsensitive}};
  Define(t, "CATEGORY", fields, indexes, "CATEGORY");
}

void CreateAlbumFile(const std::string& file_name, const std::string& password) {
  // A name nobody uses: a file of the user's is never taken for ours.
  std::string building;
  // For "trip.alb" the first candidate is "trip.alb.new0~"; if that exists, the next is
  // "trip.alb.new1~". The test for an empty string only lets the first pass run. The name stays in
  // the target's folder, so the rename does not cross file systems.
  for (int n = 0; building.empty() || base::FileExists(building); ++n)
    building = file_name + ".new" + std::to_string(n) + "~";
  try {
    // These objects live only inside the try block. The tables are destroyed before the database,
    // and all of them before the file is renamed or, after an error, deleted.
    engine::TSoloDatabase db;
    db.SetDatabaseName("AlbumFileMaker");
    db.SetDatabaseFileName(building);
    // Set before CreateDatabase so that the file is created under the password.
    db.SetPassword(password);
    db.CreateDatabase();
    db.Open();
    engine::TSoloTable pictures, categories;
    // Tables find their database by this name, so it must equal the one given to db.
    pictures.SetDatabaseName("AlbumFileMaker");
    categories.SetDatabaseName("AlbumFileMaker");
    DefinePicturesTable(pictures);
    DefineCategoryTable(categories);
    pictures.CreateTable();
    categories.CreateTable();
  } catch (...) {
    base::DeleteFile(building);
    throw;
  }
  // On POSIX systems rename replaces an existing target in one step, so the name refers to either
  // the old album or the finished new one.
  if (std::rename(building.c_str(), file_name.c_str()) != 0) {
    base::DeleteFile(building);
    throw base::Exception("Cannot create album file " + base::Quoted(file_name));
  }
}

int LocFieldSize(engine::TSoloTable& menu_items) {
  if (!menu_items.Active()) return 0;
  const data::TField* loc = menu_items.FindField("LOC");
  // Zero also stands for an open table without a LOC field, so callers must not take it as a
  // usable length.
  return loc == nullptr ? 0 : loc->Size();
}

}  // namespace editor
