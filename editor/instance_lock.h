// One editor at a time on a program database: two editors writing one
// "tarvel.dat" would corrupt it. The lock is a share-mode open (exclusive)
// of "tarvel.lock" beside the database, held for the life of the object;
// the operating system drops it with the process, so a crashed editor
// leaves no stale lock behind. The file itself holds nothing.
#pragma once

#include <string>

#include "platform/base/file.h"

namespace editor {

class TInstanceLock {
 public:
  // folder: the program database's folder, ending with '/'.
  explicit TInstanceLock(const std::string& folder);
  // False while another editor (or another lock in this process) holds it.
  bool Acquired() const { return file_.IsOpen(); }

  static constexpr const char* kMessage =
      "Another Tarvel Photo Album is running with this program database.";

 private:
  base::File file_;
};

}  // namespace editor
