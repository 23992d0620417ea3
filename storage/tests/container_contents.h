// Containers with known contents for the rewrite and program-file tests:
// files written through the single-file system and read back whole.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/container/solo_file_system.h"
#include "storage/tests/container_fixture.h"

namespace container_test {

using TContents = std::map<std::string, std::vector<uint8_t>>;

// A missing file reads as an empty string, the same as an empty file.
inline std::string ReadDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces an existing file, since the stream truncates on opening; it is closed when the
// statement ends.
inline void WriteDisk(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The message f raises, empty when it raises nothing.
inline std::string Error(const std::function<void()>& f) {
  // Only base::Exception is turned into text; another type passes through to the caller.
  try {
    f();
  } catch (const base::Exception& e) {
    return e.what();
  }
  return "";
}

inline std::unique_ptr<storage::TSoloFileSystem> OpenContainer(
    const std::string& path, uint16_t mode, const std::string& password = "",
    int32_t page_size = 4096, int64_t part_size = -1) {
  return std::make_unique<storage::TSoloFileSystem>(
      path, mode,
      storage::TContainerOptions{
          .password = password, .page_size = page_size, .part_size = part_size});
}

// ASSERT stops this function only, so after a failure the caller goes on with a partly filled
// container.
inline void WriteAll(storage::TSoloFileSystem& fs, const TContents& contents) {
  for (const auto& [name, data] : contents) {
    // Folders must exist before the file is created: for "a\b\c" this makes "a\b", and a name
    // without a backslash skips the step.
    if (const size_t cut = name.rfind('\\'); cut != std::string::npos) {
      ASSERT_TRUE(fs.ForceDirectories(name.substr(0, cut))) << name;
    }
    const int32_t h = fs.FileOpen(name, storage::omCreate);
    ASSERT_GE(h, 0) << name;
    // An empty file needs no write; creating and closing it is enough.
    if (!data.empty()) {
      ASSERT_EQ(fs.FileWrite(h, data.data(), int32_t(data.size())), int32_t(data.size()));
    }
    fs.FileClose(h);
  }
}

// Uses EXPECT because ASSERT needs a void function, and so returns an empty vector by hand when
// the open fails.
inline std::vector<uint8_t> ReadAll(storage::TSoloFileSystem& fs, const std::string& name) {
  const int32_t h = fs.FileOpen(name, storage::omRead);
  EXPECT_GE(h, 0) << name;
  if (h < 0) return {};
  // A negative size counts as 0, as it would otherwise become a huge allocation.
  std::vector<uint8_t> data(size_t(std::max<int64_t>(0, fs.FileGetSize(h))));
  EXPECT_EQ(fs.FileRead(h, data.data(), int32_t(data.size())), int32_t(data.size())) << name;
  fs.FileClose(h);
  return data;
}

// Checks the named files only; further files in the container go unnoticed.
inline void ExpectContents(storage::TSoloFileSystem& fs, const TContents& contents) {
  for (const auto& [name, data] : contents) EXPECT_EQ(ReadAll(fs, name), data) << name;
}

// The checker's view: every file of `contents` with its size and CRC, and
// no broken structure.
inline void ExpectCheckerAgrees(const std::string& path, const std::string& password,
                                const TContents& contents) {
  const CheckResult check = RunChecker(path, password);
  ASSERT_TRUE(check.ran) << check.output;
  EXPECT_TRUE(check.clean) << check.output;
  for (const auto& [name, data] : contents) {
    // Brings the name into the checker's form. "\d\f" becomes "/\d\f", then "//d/f", and the loop
    // after this removes the doubled slash to give "/d/f".
    std::string key = "/" + name;
    for (char& c : key) if (c == '\\') c = '/';
    while (key.size() > 1 && key[1] == '/') key.erase(0, 1);
    const auto it = check.files.find(key);
    ASSERT_NE(it, check.files.end()) << key << "\n" << check.output;
    EXPECT_EQ(it->second.size, int64_t(data.size())) << key;
    EXPECT_EQ(it->second.crc, Crc32Hex(data)) << key;
  }
}

}  // namespace container_test
