// Damage done in place to a table stored in a container, for the tests of
// repair: the bytes change under the engine, as a crash or a bad disk would
// leave them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/engine_state.h"
#include "engine/table_files/table_format.h"
#include "storage/files/plain_file_system.h"

namespace engine_test {

// Marks field `field` of record `rec_index` (from 0) null in the table file
// `table_file` (e.g. "PICTURES.dat") of the container `container`, whose
// database must be connected with no table of it open. A required field made
// null this way is a record the table can no longer take back.
inline void SetStoredNullFlag(const std::string& container, const std::string& table_file,
                              const engine::TRecordLayout& layout, int32_t rec_index,
                              int32_t field) {
  auto* pfs =
      engine::Engine().PFSManager().FindPFSHandle(container, storage::fsmContainer, false);
  ASSERT_NE(pfs, nullptr) << container << " is not open";
  storage::TAbstractFile* dat = pfs->OpenFile(table_file, false, false, false);
  ASSERT_NE(dat, nullptr) << table_file;
  const int64_t at = layout.RecordOffset(rec_index) + layout.NullOffset + field / 8;
  uint8_t flags = 0;
  dat->Seek(at, base::TSeekOrigin::soBeginning);
  ASSERT_EQ(dat->Read(&flags, 1), 1);
  flags = static_cast<uint8_t>(flags | (1u << (field % 8)));
  dat->Seek(at, base::TSeekOrigin::soBeginning);
  ASSERT_EQ(dat->Write(&flags, 1), 1);
  pfs->CloseFile(dat);
}

}  // namespace engine_test
