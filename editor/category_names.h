// Names the user types for a folder that is made or renamed inside another
// folder (a category of an attached folder, a new folder of the Locate
// Folder dialog).
#pragma once

#include <string>

namespace editor {

inline constexpr char kInvalidName[] = "Invalid name.";

// One path component: not empty, not "." or "..", without '/' or NUL.
// Anything else ("../x", "a/b") would reach a folder outside the one the
// user works in.
inline bool IsSinglePathComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace editor
