// A table of the record and BLOB tests, in a directory, in memory or in a
// container file: created with its fields and indexes, opened by one bare
// dataset with the cache settings of the case.
#pragma once

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace engine_test {

enum class Store { Directory, Memory, Container };

struct TableOptions {
  Store store = Store::Directory;
  uint8_t compression = 0;  // a storage::TCompressionLevel
  std::string password;     // non-empty: an encrypted table
  int32_t block_size = 512;
  bool cache_disabled = false;
  int32_t cache_size = 1000;
};

// A dataset that keeps the index-building progress it is told.
class ProgressDataset : public engine::TSoloDatasetBase {
 public:
  struct Report {
    double percent;
    bool start, finish;
  };
  void BuildIndexesProgress(double percent, bool start, bool finish) override {
    reports.push_back({percent, start, finish});
  }
  std::vector<Report> reports;
};

class TableTest : public EngineTest {
 protected:
  TempDir dir;
  engine::TSoloDatabase db;
  ProgressDataset ds;
  TableOptions options;
  std::string table = "t";
  engine::TSoloDataManager* m = nullptr;

  void OpenDatabase(const TableOptions& o) {
    options = o;
    if (o.store == Store::Memory) {
      db.SetDatabaseName("memory");
      db.SetInMemory(true);
      ds.SetInMemory(true);
      table = "t" + std::to_string(++MemoryTables());  // the store outlives each test
    } else if (o.store == Store::Container) {
      db.SetDatabaseName("album");
      db.SetDatabaseFileName(dir / "album.alb");
    } else {
      db.SetDatabaseName(dir.Path() + "/");
    }
    db.Open();
  }

  void Create(const std::vector<engine::TFieldDef>& fields,
              const std::vector<engine::TIndexDef>& indexes, const TableOptions& o = {}) {
    OpenDatabase(o);
    engine::TSoloDataManager* c = engine::slGetDataManager(table, db.Handle());
    c->SetCurEncrypted(!o.password.empty());
    c->SetPassword(o.password);
    c->SetCurBLOBCompression(o.compression);
    c->SetCurBLOBBlockSize(o.block_size);
    c->CreateTable(fields, indexes, false, o.cache_size);
    engine::slReleaseDataManager(c);
    Reopen();
  }

  // Opens the table again; answers the open's result.
  int Reopen() {
    Close();
    ds.SetPassword(options.password);
    ds.SetCacheDisabled(options.cache_disabled);
    ds.SetCacheSize(options.cache_size);
    engine::TSoloDataManager* opening = engine::slGetDataManager(table, db.Handle());
    opening->SetPasswordCheckMillis(0);  // no need to slow guessing down here
    ds.SetDatabase(&db);
    const int result = opening->ConnectDataset(&ds);
    if (result == engine::kOpenOk)
      m = opening;
    else
      engine::slReleaseDataManager(opening);
    return result;
  }

  void Close() {
    if (m != nullptr) m->DisconnectDataset(&ds);
    m = nullptr;
  }

  void TearDown() override {
    if (m != nullptr) {
      m->OnCloseError = [](const std::string&) {};
      try {
        Close();
      } catch (const std::exception&) {
      }
    }
    db.Close();
    EngineTest::TearDown();
  }

 private:
  static int& MemoryTables() {
    static int n = 0;
    return n;
  }
};

}  // namespace engine_test
