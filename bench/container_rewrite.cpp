// Compaction of a 500 MB container with 30 % of its pages free (photos of 10
// MB, some deleted) against cp of the same file, both from a warm cache.
// Each compaction works on a fresh copy of the container, made untimed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "storage/container/solo_file_system.h"
#include "testing/processes.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kFiles = 50;
constexpr int kFileSize = 10 * 1000 * 1000;

void MakeContainer(const std::string& path) {
  storage::TSoloFileSystem fs(path, storage::omCreate);
  std::mt19937_64 rng(7);
  std::vector<uint64_t> photo(kFileSize / 8);
  for (int i = 0; i < kFiles; ++i) {
    for (auto& w : photo) w = rng();
    const int32_t h = fs.FileOpen("p" + std::to_string(i) + ".jpg", storage::omCreate);
    fs.FileWrite(h, photo.data(), kFileSize);
    fs.FileClose(h);
  }
  for (int i = 0; i < kFiles; i += 3) fs.DeleteFile("p" + std::to_string(i) + ".jpg");
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const test_support::TempDir dir("tarvel-bench-compact");
  const std::string pristine = dir / "pristine.alb";
  const std::string work = dir / "work.alb";
  const std::string copy = dir / "copy.alb";
  MakeContainer(pristine);
  double ours = 1e300, reference = 1e300;
  for (int round = 0; round < 3; ++round) {
    std::filesystem::remove(copy);
    reference = std::min(reference, Seconds([&] { test_support::RunProgram({"cp", pristine, copy}); }));
    std::filesystem::remove(work);
    std::filesystem::copy_file(pristine, work);
    storage::TSoloFileSystem fs(work, storage::omReadWrite);
    std::string log;
    bool done = false;
    ours = std::min(ours, Seconds([&] { done = fs.RepairFile(log, false); }));
    if (!done) std::fprintf(stderr, "compaction failed: %s\n", log.c_str());
  }
  bench::PrintRatio("container_compact", ours, reference);
  return 0;
}
