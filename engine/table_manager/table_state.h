// What a table manager shares with its parts (the BLOB store, the index
// set, the record page cache): the table's name, headers, layout, files and
// write log. The manager owns it and the parts; each part is given a
// reference at construction, never a pointer back to the manager.
//
// The files and the write log exist while the table is open; a reopen for
// writing replaces the files, so parts read them from here on each use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/table_files/buffer_log.h"
#include "engine/table_files/table_format.h"
#include "storage/files/abstract_file.h"

namespace engine {

struct TTableState {
  std::string TableName;
  TableHeaderType Header;
  std::vector<FieldHeaderType> Fields;
  TRecordLayout Layout;
  bool HasBLOBFields = false;
  bool ReadOnly = false;
  std::string Password;  // at most 255 bytes
  storage::TAbstractFile* DataFile = nullptr;
  storage::TAbstractFile* IndexFile = nullptr;
  storage::TAbstractFile* BlobDataFile = nullptr;
  storage::TAbstractFile* BlobMapFile = nullptr;
  std::unique_ptr<TSlBufferLogArray> WriteLog;
};

}  // namespace engine
