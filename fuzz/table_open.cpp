// Opens a table whose ".dat" and ".idx" are the input: a 4-byte length of
// the ".dat" part, the ".dat" bytes, then the ".idx" bytes. Every record and
// index entry of a table that opens is read back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/database/database.h"
#include "engine/database/database_manager.h"
#include "engine/dataset/dataset_link.h"
#include "engine/engine_state.h"
#include "engine/table_manager/data_manager.h"

namespace {

void Put(storage::TAbstractPlainFileSystem& fs, const char* name, const uint8_t* data,
         size_t size) {
  storage::TAbstractFile* f = fs.OpenFile(name, true, false, false);
  f->WriteBuffer(data, static_cast<int64_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t dat_size;
  std::memcpy(&dat_size, data, 4);
  // A length beyond the input is cut to what follows the prefix, leaving ".idx" empty: 10 bytes
  // with a stored length of 100 give a ".dat" of 6. The size check above keeps the subtraction
  // from wrapping.
  if (dat_size > size - 4) dat_size = static_cast<uint32_t>(size - 4);
  // Built on the first call and kept for later inputs, so each run has to delete its two files
  // again at the end.
  static engine::TSoloDatabase* db = [] {
    auto* d = new engine::TSoloDatabase();
    d->SetDatabaseName("MEMORY");
    d->SetInMemory(true);
    d->Open();
    return d;
  }();
  storage::TAbstractPlainFileSystem* fs = db->Handle()->GetPFS(0);
  Put(*fs, "t.dat", data + 4, dat_size);
  Put(*fs, "t.idx", data + 4 + dat_size, size - 4 - dat_size);
  engine::TSoloDatasetBase ds;
  ds.SetInMemory(true);
  // The bit comes from the first byte of the length prefix, so on a little-endian machine an odd
  // stored length opens the table read-only.
  ds.SetReadOnly(data[0] & 1);
  ds.SetPassword("pw");
  engine::TSoloDataManager* m = engine::slGetDataManager("t", db->Handle());
  m->SetPasswordCheckMillis(0);
  m->OnCloseError = [](const std::string&) {};
  try {
    if (m->ConnectDataset(&ds) != engine::kOpenOk) {
      engine::slReleaseDataManager(m);
    } else {
      std::vector<uint8_t> rec(static_cast<size_t>(m->RecordSize()));
      // The cap bounds the time spent on a header that gives a huge count. An exception from one
      // record does not stop the reading of the next.
      for (int32_t i = 0; i < m->Header().RecordCount && i < 1000; ++i) {
        try {
          m->ReadRecord(i, rec.data());
        } catch (const std::exception&) {
        }
      }
      // An index entry must be a record number from 0 to RecordCount - 1; any other value traps,
      // so that it shows up as a finding.
      for (int32_t i = 0; i < m->IndexCount(); ++i)
        for (int32_t k = 0; k < m->IndexArray(i).Count(); ++k)
          if (m->IndexArray(i)[k] < 0 || m->IndexArray(i)[k] >= m->Header().RecordCount)
            __builtin_trap();
      try {
        m->DisconnectDataset(&ds);
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
    engine::Engine().DataManagers.FreeAll();
  }
  fs->DeleteFile("t.dat");
  fs->DeleteFile("t.idx");
  return 0;
}
