// The PICTURES table of the BLOB benchmarks through the table component: a
// key and two BLOB fields (a photo and a thumbnail), a unique index on the
// key, BLOBs stored with zlib at level 1 as albums are made.
#pragma once

#include <string>
#include <utility>

#include "bench/blob_workload.h"
#include "engine/database/database.h"
#include "engine/dataset/solo_table.h"
#include "engine/engine_state.h"
#include "storage/compression.h"

namespace bench {

// work(table) on the closed PICTURES table of a database connected to
// `file`; the table is closed and the engine shut down afterwards.
template <typename Work>
void WithAlbumTable(const std::string& file, Work work) {
  {
    engine::TSoloDatabase db;
    db.SetDatabaseName("bench");
    db.SetDatabaseFileName(file);
    db.Open();
    engine::TSoloTable t;
    t.SetDatabaseName("bench");
    t.SetTableName("PICTURES");
    t.FieldDefs().Add("KEY", data::ftInteger, 0, true);
    t.FieldDefs().Add("PHOTO", data::ftBlob);
    t.FieldDefs().Add("THUMB", data::ftBlob);
    t.IndexDefs().Add("ByKey", "KEY", data::ixUnique);
    t.SetBLOBCompression(storage::clFastest);
    work(t);
    t.Close();
  }
  engine::ShutdownEngine();
}

// Records 0..n-1 of the workload appended with Append, FieldValues and Post
// to the open table.
inline void AppendPictures(engine::TSoloTable& t, const TBlobValues<std::string>& v, int n) {
  std::string photo, thumb;
  for (int i = 0; i < n; ++i) {
    v.Get(i, photo, thumb);
    t.Append();
    t.SetFieldValues("KEY", i);
    t.SetFieldValues("PHOTO", std::move(photo));  // the value is handed over, not copied
    t.SetFieldValues("THUMB", std::move(thumb));
    t.Post();
  }
}

}  // namespace bench
