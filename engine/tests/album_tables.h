// The album tables PICTURES and CATEGORY as the editor defines them on its
// table components, and a fixture with a database on a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/database/database.h"
#include "engine/dataset/solo_table.h"
#include "engine_fixture.h"
#include "platform/base/variant.h"

namespace engine_test {

inline void DefinePictures(engine::TSoloTable& t) {
  t.SetTableName("PICTURES");
  data::TFieldDefs& f = t.FieldDefs();
  f.Clear();
  f.Add("FILENAME", data::ftString, 150, true);
  f.Add("CATEGORY", data::ftString, 20);
  f.Add("PICDATE", data::ftDateTime);
  f.Add("FILESIZE", data::ftString, 20);
  f.Add("CAPTION", data::ftString, 100);
  f.Add("THUMBSIZE", data::ftString, 10);
  f.Add("CRC", data::ftInteger);
  f.Add("THUMB", data::ftBlob);
  f.Add("PICTURE", data::ftBlob);
  f.Add("NOTES", data::ftMemo);
  data::TIndexDefs& ix = t.IndexDefs();
  ix.Clear();
  ix.Add("@id20449", "id20449", data::ixUnique);
  ix.Add("FNAMECAT", "CATEGORY;FILENAME", data::ixCaseInsensitive);
  t.SetStoreDefs(true);
  t.SetBLOBCompression(storage::clFastest);
  t.SetAutoIndexes(false);
}

inline void DefineCategory(engine::TSoloTable& t) {
  t.SetTableName("CATEGORY");
  t.FieldDefs().Clear();
  t.FieldDefs().Add("CATEGORY", data::ftString, 20, true);
  t.FieldDefs().Add("CATEGORYX", data::ftString, 1);
  t.IndexDefs().Clear();
  t.IndexDefs().Add("@id52318", "id52318", data::ixUnique);
  t.IndexDefs().Add("CATEGORY", "CATEGORY", data::ixCaseInsensitive);
  t.SetStoreDefs(true);
  t.SetBLOBCompression(storage::clFastest);
  t.SetAutoIndexes(false);
}

// A directory database "albumdb" on a fresh folder, with tables on it.
class AlbumTest : public EngineTest {
 protected:
  void SetUp() override {
    db = std::make_unique<engine::TSoloDatabase>();
    db->SetDatabaseName(dir.Path());
    db->Open();
  }
  void TearDown() override {
    tables.clear();
    db.reset();
    EngineTest::TearDown();
  }

  // A table component on the database, closed.
  engine::TSoloTable& Table(void (*define)(engine::TSoloTable&)) {
    tables.push_back(std::make_unique<engine::TSoloTable>());
    engine::TSoloTable& t = *tables.back();
    t.SetDatabaseName(dir.Path());
    define(t);
    return t;
  }
  engine::TSoloTable& Pictures() { return Table(DefinePictures); }

  static void AddPicture(engine::TSoloTable& t, const std::string& name, const std::string& cat,
                         const std::string& picture = "", const std::string& thumb = "") {
    t.Append();
    t.SetFieldValues("FILENAME", name);
    t.SetFieldValues("CATEGORY", cat);
    t.SetFieldValues("PICTURE", picture);
    t.SetFieldValues("THUMB", thumb);
    t.Post();
  }

  // The values of a field along a walk from First to Eof.
  static std::vector<std::string> Walk(engine::TSoloTable& t, const std::string& field) {
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) {
      base::Variant v = t.FieldValues(field);
      out.push_back(v.IsNull() ? "<null>" : v.AsString());
    }
    return out;
  }

  TempDir dir;
  std::unique_ptr<engine::TSoloDatabase> db;
  std::vector<std::unique_ptr<engine::TSoloTable>> tables;
};

}  // namespace engine_test
