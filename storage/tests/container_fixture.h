// Shared pieces of the container tests: the independent checker run, CRCs of
// expected contents, random bytes and a file layer that runs out of space.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/exception.h"
#include "storage/container/huge_file.h"
#include "storage/crypto/crc.h"
#include "storage/tests/python_reference.h"
#include "testing/temp_dir.h"

namespace container_test {

struct CheckedFile {
  int64_t size = 0;
  std::string crc;
};

struct CheckResult {
  bool ran = false;
  bool clean = false;
  std::map<std::string, CheckedFile> files;
  std::vector<std::string> leaks;
  std::vector<std::string> problems;
  std::string output;
};

// Runs tests/container_check.py; `limit` bounds the plain bytes per file it
// decrypts and checksums (-1: all).
inline CheckResult RunChecker(const std::string& path, const std::string& password = "",
                              int64_t limit = -1) {
  std::vector<std::string> args = {std::string(TARVEL_TEST_DIR) + "/container_check.py", path,
                                   password};
  if (limit >= 0) {
    args.push_back("--limit");
    args.push_back(std::to_string(limit));
  }
  CheckResult result;
  result.output = storage::testing::RunPython(args, result.ran);
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "file") {
      std::string name;
      CheckedFile file;
      words >> name >> file.size >> file.crc;
      result.files[name] = file;
    } else if (kind == "leak") {
      result.leaks.push_back(line);
    } else if (kind == "summary") {
      result.clean = line == "summary clean";
    } else {
      result.problems.push_back(line);
    }
  }
  return result;
}

inline std::string Crc32Hex(const std::vector<uint8_t>& bytes, int64_t limit = -1) {
  const size_t n = limit < 0 ? bytes.size() : std::min(bytes.size(), size_t(limit));
  const uint32_t crc = ~storage::CRC32(0xFFFFFFFF, bytes.data(), int32_t(n));
  char text[9];
  std::snprintf(text, sizeof text, "%08x", crc);
  return text;
}

inline std::vector<uint8_t> RandomData(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data(n);
  for (auto& b : data) b = uint8_t(rng());
  return data;
}

// A disk part that behaves like a volume with `budget` bytes left for all
// parts together: growing past it fails, as on a full disk.
struct SpaceBudget {
  int64_t left = 0;
  // Counts every byte written instead of growth only: a device that stops
  // taking writes (each write lands whole or not at all).
  bool all_writes = false;
  // Offsets in a part, -1 for none: reads stop short before
  // `short_read_at`, and a write that reaches `refused_write_at` writes
  // nothing.
  int64_t short_read_at = -1;
  int64_t refused_write_at = -1;
};

class TBudgetDiskFile : public storage::TSoloDiskFile {
 public:
  TBudgetDiskFile(const std::string& name, bool read_only, bool exclusive,
                  std::shared_ptr<SpaceBudget> budget)
      : TSoloDiskFile(name, read_only, exclusive), budget_(std::move(budget)) {}

  void SetSize(int64_t new_size) override {
    const int64_t grow = new_size - GetSize();
    if (grow > budget_->left) throw base::Exception("TSoloDiskFile.SetSize - No space left on device");
    if (grow > 0) budget_->left -= grow;
    TSoloDiskFile::SetSize(new_size);
  }
  int32_t Read(void* buffer, int32_t count) override {
    return TSoloDiskFile::Read(buffer, Cut(position_, count));
  }
  int32_t ReadAt(int64_t offset, void* buffer, int32_t count) override {
    return TSoloDiskFile::ReadAt(offset, buffer, Cut(offset, count));
  }
  int32_t Write(const void* buffer, int32_t count) override {
    const int64_t refused = budget_->refused_write_at;
    if (refused >= position_ && refused < position_ + count) return 0;
    const int64_t cost = budget_->all_writes ? count : position_ + count - GetSize();
    if (cost > 0) {
      if (cost > budget_->left) return 0;
      budget_->left -= cost;
    }
    return TSoloDiskFile::Write(buffer, count);
  }

 private:
  int32_t Cut(int64_t offset, int32_t count) const {
    const int64_t at = budget_->short_read_at;
    return at >= offset && at < offset + count ? int32_t(at - offset) : count;
  }
  std::shared_ptr<SpaceBudget> budget_;
};

inline storage::TPartFileFactory BudgetFactory(std::shared_ptr<SpaceBudget> budget) {
  return [budget](const std::string& name, bool read_only, bool exclusive) {
    return std::make_unique<TBudgetDiskFile>(name, read_only, exclusive, budget);
  };
}

}  // namespace container_test
