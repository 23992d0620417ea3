/*
 * Sets both database pointers together; the upcast needs TSoloDatabase's full definition.
 */
#include "engine/dataset/dataset_link.h"

#include "engine/database/database.h"

namespace engine {

void TSoloDatasetBase::SetDatabase(TSoloDatabase* db) {
  database_ = db;
  database_link_ = db;
}

}  // namespace engine
