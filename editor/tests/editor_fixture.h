// Shared pieces of the editor's tests: a sandbox folder with the program
// database in it, album files written through the table engine, and
// scripted prompts standing in for the screen.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "editor/album_schema.h"
#include "editor/album_slots.h"
#include "editor/program_database.h"
#include "engine/database/database.h"
#include "engine/engine_state.h"
#include "engine/dataset/solo_table.h"
#include "platform/base/datetime.h"
#include "testing/temp_dir.h"

namespace editor_test {

using test_support::TempDir;

struct PictureRow {
  std::string file;
  std::string category;
  std::optional<std::string> caption = std::nullopt;  // null
  base::TDateTime date = 45000.5;                     // 0: null
  std::optional<std::string> size = "1.50";
  std::optional<std::string> notes = std::nullopt;
};

// A new album file holding the rows (and a CATEGORY row per category).
inline void MakeAlbum(const std::string& file, const std::string& password,
                      const std::vector<PictureRow>& rows) {
  editor::CreateAlbumFile(file, password);
  engine::TSoloDatabase db;
  db.SetDatabaseName("album_maker");
  db.SetDatabaseFileName(file);
  db.SetPassword(password);
  db.Open();
  engine::TSoloTable pictures, categories;
  pictures.SetDatabaseName("album_maker");
  categories.SetDatabaseName("album_maker");
  editor::DefinePicturesTable(pictures);
  editor::DefineCategoryTable(categories);
  pictures.Open();
  categories.Open();
  for (const PictureRow& r : rows) {
    pictures.Append();
    pictures.SetFieldValues("FILENAME", r.file);
    if (!r.category.empty()) pictures.SetFieldValues("CATEGORY", r.category);
    if (r.caption) pictures.SetFieldValues("CAPTION", *r.caption);
    if (r.date != 0) pictures.SetFieldValues("PICDATE", base::Variant::Date(r.date));
    if (r.size) pictures.SetFieldValues("FILESIZE", *r.size);
    if (r.notes) pictures.SetFieldValues("NOTES", *r.notes);
    pictures.SetFieldValues("PICTURE", "picture of " + r.file);
    pictures.SetFieldValues("THUMB", "thumb");
    pictures.Post();
    if (!r.category.empty() &&
        !categories.Locate("CATEGORY", r.category, data::loCaseInsensitive)) {
      categories.Append();
      categories.SetFieldValues("CATEGORY", r.category);
      categories.Post();
    }
  }
}

inline void WriteFile(const std::string& path, size_t bytes) {
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// The values of a field along a walk from First to Eof ("<null>" for null).
inline std::vector<std::string> Column(engine::TSoloTable& t, const std::string& field) {
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) {
    const base::Variant v = t.FieldValues(field);
    out.push_back(v.IsNull() ? "<null>" : v.AsString());
  }
  return out;
}

// Answers the password dialog from a script; a nullopt answer or an empty
// script cancels it.
class ScriptedPrompts : public editor::TAlbumPrompts {
 public:
  void Message(Box box, const std::string& text) override {
    messages.push_back((box == Box::Info ? "info: " : "box: ") + text);
  }
  bool AskPassword(const std::string& caption, std::string& password) override {
    captions.push_back(caption);
    if (answers.empty() || !answers.front()) {
      if (!answers.empty()) answers.pop_front();
      return false;
    }
    password = *answers.front();
    answers.pop_front();
    return true;
  }

  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> captions;
  std::vector<std::string> messages;
};

// A sandbox folder; every test leaves the engine as it found it. The engine
// goes down in the destructor, after the derived fixtures' components.
class EditorTest : public ::testing::Test {
 protected:
  ~EditorTest() override { engine::ShutdownEngine(); }
  std::string Folder() const { return dir.Path() + "/"; }

  TempDir dir;
};

// The program database created and opened in the sandbox.
class ProgramDatabaseTest : public EditorTest {
 protected:
  void SetUp() override {
    db.DatabaseThumbsCheck();
    ASSERT_TRUE(db.OpenTables());
  }
  void AddItem(int group, int item, const std::string& caption, int type = editor::kItemAlbum,
               const std::string& loc = "") {
    editor::AppendRow(db.MenuItemsTable, {{"SECTIONID", group},
                                          {"ITEMID", item},
                                          {"TYPE", type},
                                          {"CAPTION", caption},
                                          {"LOC", loc}});
  }

  static constexpr base::TDateTime kCreated = 46000.25;
  editor::TProgramDatabase db{Folder(), [] { return kCreated; }};
};

// --- viewer ---------------------------------------------------------------
// Every PICTURES row of an album file gets the PICTURE bytes picture_of
// answers for its file name.
inline void SetAlbumPictures(const std::string& file,
                             const std::function<std::string(const std::string& file_name)>& picture_of) {
  engine::TSoloDatabase db;
  db.SetDatabaseName("album_pictures");
  db.SetDatabaseFileName(file);
  db.Open();
  engine::TSoloTable t;
  t.SetDatabaseName("album_pictures");
  t.SetTableName("PICTURES");
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) {
    t.Edit();
    t.SetFieldValues("PICTURE", picture_of(t.FieldByName("FILENAME").AsString()));
    t.Post();
  }
}

}  // namespace editor_test
