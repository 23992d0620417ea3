/*
 * Opens the lock file on construction, creating it if absent; Acquired reports success.
 */
#include "editor/instance_lock.h"

namespace editor {

TInstanceLock::TInstanceLock(const std::string& folder) {
  file_.Open(folder + "tarvel.lock", base::FileAccess::ReadWrite, base::ShareMode::Exclusive,
             base::CreateMode::OpenAlways);
}

}  // namespace editor
