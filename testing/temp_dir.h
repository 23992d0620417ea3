// A private folder for one test's (or one benchmark's) files: made by
// mkdtemp under the temporary folder ($TMPDIR, else /tmp), so it is new and
// has mode 0700, and removed with everything in it when the object ends.
#pragma once

#include <string>

namespace test_support {

class TempDir {
 public:
  // Raises std::runtime_error when no folder can be made: a test must never
  // fall back to writing into "" or "/".
  explicit TempDir(const std::string& prefix = "tarvel");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  operator const std::string&() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace test_support
