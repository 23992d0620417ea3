// What a database manager needs of a database component connected to it:
// the store it names, its mode and its password. The component derives
// from it; the manager keeps plain pointers and never owns a component.
#pragma once

#include <string>

#include "storage/files/plain_file_system.h"

namespace engine {

class TDatabaseLink {
 public:
  virtual ~TDatabaseLink() = default;

  // The store: a container file, else "MEMORY", else a directory.
  virtual const std::string& DatabaseFileName() const = 0;
  virtual const std::string& DatabaseName() const = 0;
  virtual const std::string& Directory() const = 0;
  virtual storage::TDatabaseFileMode DatabaseFileMode() const = 0;
  virtual bool ReadOnly() const = 0;
  virtual void SetReadOnly(bool v) = 0;
  virtual bool InMemory() const = 0;
  virtual bool Connected() const = 0;
  virtual const std::string& Password() const = 0;
  // The handle of the component's session (nullptr without one).
  virtual void* SessionHandle() const = 0;
};

}  // namespace engine
