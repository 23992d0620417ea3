// Shared pieces of the engine tests: a sandbox folder, a database component
// on it, a bare dataset, and record images built field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/database/database.h"
#include "engine/database/database_manager.h"
#include "engine/dataset/dataset_link.h"
#include "engine/engine_state.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "testing/temp_dir.h"

namespace engine_test {

using test_support::TempDir;

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A record image of a manager's layout, zero-filled.
class RecordImage {
 public:
  explicit RecordImage(const engine::TSoloDataManager& m)
      : layout_(m.Layout()), bytes_(static_cast<size_t>(m.Layout().RecordSize), 0) {}
  RecordImage& Text(int field, const std::string& s) {
    std::memcpy(bytes_.data() + layout_.FieldOffsets[field], s.data(), s.size());
    return *this;
  }
  RecordImage& Int(int field, int32_t v) {
    std::memcpy(bytes_.data() + layout_.FieldOffsets[field], &v, 4);
    return *this;
  }
  RecordImage& Id(int32_t id) {
    std::memcpy(bytes_.data() + layout_.DataSize, &id, 4);
    return *this;
  }
  const uint8_t* Data() const { return bytes_.data(); }

 private:
  engine::TRecordLayout layout_;
  std::vector<uint8_t> bytes_;
};

// The people table: ID (the record id), NAME string[10], AGE integer
// (required), and the index ByAge.
inline std::vector<engine::TFieldDef> PeopleFields() {
  return {{"ID", engine::ftAutoInc, 0, false},
          {"NAME", engine::ftString, 10, false},
          {"AGE", engine::ftInteger, 0, true}};
}
inline std::vector<engine::TIndexDef> PeopleIndexes() { return {{"ByAge", "AGE", 0, "", ""}}; }

// Every test leaves the engine as it found it: no managers registered.
class EngineTest : public ::testing::Test {
 protected:
  void TearDown() override { engine::ShutdownEngine(); }

  // The message f raises, empty when it raises nothing.
  static std::string Error(const std::function<void()>& f) {
    try {
      f();
    } catch (const base::Exception& e) {
      return e.Message();
    }
    return "";
  }

  // A manager of a table in db, with a dataset connected (0 = opened).
  engine::TSoloDataManager* Connect(engine::TSoloDatabase& db, const std::string& table,
                                    engine::TSoloDatasetBase& ds, int* result = nullptr) {
    engine::TSoloDataManager* m = engine::slGetDataManager(table, db.Handle());
    ds.SetDatabase(&db);
    const int r = m->ConnectDataset(&ds);
    if (result != nullptr) *result = r;
    if (r != engine::kOpenOk) {
      engine::slReleaseDataManager(m);
      return nullptr;
    }
    return m;
  }

  void CreatePeople(engine::TSoloDatabase& db, const std::string& table = "people",
                    bool encrypted = false, const std::string& password = "") {
    engine::TSoloDataManager* m = engine::slGetDataManager(table, db.Handle());
    m->SetCurEncrypted(encrypted);
    m->SetPassword(password);
    m->CreateTable(PeopleFields(), PeopleIndexes(), false, 1000);
    engine::slReleaseDataManager(m);
  }

  void AppendPeople(engine::TSoloDataManager* m) {
    m->AppendRecord(RecordImage(*m).Text(0, "Bob").Int(1, 30).Id(1).Data());
    m->AppendRecord(RecordImage(*m).Text(0, "Alice").Int(1, 25).Id(2).Data());
    m->AppendRecord(RecordImage(*m).Text(0, "Carl").Int(1, 41).Id(3).Data());
  }
};

// A directory database on a fresh folder, connected.
class DirectoryDatabaseTest : public EngineTest {
 protected:
  TempDir dir;
  engine::TSoloDatabase db;

  void SetUp() override {
    db.SetDatabaseName(dir.Path() + "/");
    db.Open();
  }
};

}  // namespace engine_test
