// Holds a record's page in the record page cache for a scope, so a record
// pointer stays valid while other records are read.
#pragma once

#include <cstdint>

#include "engine/table_manager/records_page.h"

namespace engine {

class TRecordPageLock {
 public:
  TRecordPageLock(TSlRecordsArray& cache, int32_t rec_no) : cache_(cache), rec_no_(rec_no) {
    cache_.LockRecordPage(rec_no_);
  }
  ~TRecordPageLock() { cache_.UnlockRecordPage(rec_no_); }
  TRecordPageLock(const TRecordPageLock&) = delete;
  TRecordPageLock& operator=(const TRecordPageLock&) = delete;

 private:
  TSlRecordsArray& cache_;
  int32_t rec_no_;
};

}  // namespace engine
