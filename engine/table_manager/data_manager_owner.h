// What a table manager needs of its owner: a release once its last dataset
// has disconnected. The owner frees it then, so the manager touches nothing
// of itself after the call.
#pragma once

namespace engine {

class TSoloDataManager;

class TDataManagerOwner {
 public:
  virtual ~TDataManagerOwner() = default;
  virtual void Release(TSoloDataManager* manager) = 0;
};

}  // namespace engine
