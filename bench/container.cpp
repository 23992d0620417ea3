// 200 files of 3 MB random bytes (as photos are) written into a new
// container and read back, plain and encrypted, against the same files
// written to and read from plain files in a temporary folder.
//
// The container's final flush (an fsync) happens outside the timed part, as
// the plain files get none.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "storage/container/solo_file_system.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kFiles = 200;
// 3145728 bytes, a multiple of 8. The 200 files together take 600 MB, all held in memory.
constexpr size_t kFileSize = 3 * 1024 * 1024;

std::vector<std::vector<uint8_t>> MakePhotos() {
  // The fixed seed gives the same bytes in each run of the program.
  std::mt19937_64 rng(42);
  std::vector<std::vector<uint8_t>> photos(kFiles, std::vector<uint8_t>(kFileSize));
  for (auto& photo : photos)
    for (size_t i = 0; i < kFileSize; i += 8) {
      const uint64_t v = rng();
      // Eight bytes at a time end exactly at the end of the photo only because kFileSize is a
      // multiple of 8.
      std::memcpy(photo.data() + i, &v, 8);
    }
  return photos;
}

std::string Name(int i) { return "photo" + std::to_string(i) + ".jpg"; }

// Options other than the password keep their defaults. The runs without encryption pass an empty
// password.
std::unique_ptr<storage::TSoloFileSystem> Open(const std::string& path, uint16_t mode,
                                               const std::string& password) {
  return std::make_unique<storage::TSoloFileSystem>(
      path, mode, storage::TContainerOptions{.password = password});
}

// The container is handed back still open through keep, so the caller decides when it is closed.
void WriteContainer(const std::string& path, const std::string& password,
                    const std::vector<std::vector<uint8_t>>& photos,
                    std::unique_ptr<storage::TSoloFileSystem>& keep) {
  std::filesystem::remove(path);
  keep = Open(path, storage::omCreate, password);
  for (int i = 0; i < kFiles; ++i) {
    const int32_t h = keep->FileOpen(Name(i), storage::omCreate);
    const int32_t wrote = keep->FileWrite(h, photos[size_t(i)].data(), int32_t(kFileSize));
    // A short write ends the program, since a time for less data would mean nothing in the
    // comparison.
    if (wrote != int32_t(kFileSize)) {
      std::fprintf(stderr, "write of %s failed: %d bytes, error %d\n", Name(i).c_str(), wrote,
                   keep->LastError());
      std::abort();
    }
    keep->FileClose(h);
  }
}

// The buffer must hold kFileSize bytes. It is reused for every file, so no allocation enters the
// timing.
void ReadContainer(storage::TSoloFileSystem& fs, std::vector<uint8_t>& buffer) {
  for (int i = 0; i < kFiles; ++i) {
    const int32_t h = fs.FileOpen(Name(i), storage::omRead);
    if (fs.FileRead(h, buffer.data(), int32_t(kFileSize)) != int32_t(kFileSize)) std::abort();
    fs.FileClose(h);
  }
}

void WritePlain(const std::string& folder, const std::vector<std::vector<uint8_t>>& photos) {
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream out(folder + "/" + Name(i), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(photos[size_t(i)].data()), std::streamsize(kFileSize));
    // Tested while the stream is still open; its destructor closes the file at the end of each
    // round.
    if (!out) std::abort();
  }
}

void ReadPlain(const std::string& folder, std::vector<uint8_t>& buffer) {
  for (int i = 0; i < kFiles; ++i) {
    std::ifstream in(folder + "/" + Name(i), std::ios::binary);
    in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(kFileSize));
    // gcount tells how many bytes really arrived, so a missing or short file ends the program.
    if (in.gcount() != std::streamsize(kFileSize)) std::abort();
  }
}

}  // namespace

int main() {
  const test_support::TempDir root("tarvel-bench");
  const std::string folder = root / "plain";
  std::filesystem::create_directories(folder);
  const auto photos = MakePhotos();
  std::vector<uint8_t> buffer(kFileSize);
  // The plain files are timed once and serve as reference for both containers. Writing comes first
  // because the read needs the files.
  const double plain_write = bench::BestSeconds([&] { WritePlain(folder, photos); }, 2);
  const double plain_read = bench::BestSeconds([&] { ReadPlain(folder, buffer); }, 2);
  // Frees the disk space of the plain files before the containers are written.
  std::filesystem::remove_all(folder);
  for (const bool encrypted : {false, true}) {
    const std::string path = root / "album.alb";
    const std::string password = encrypted ? "album password" : "";
    std::unique_ptr<storage::TSoloFileSystem> fs;
    const double write = bench::BestSeconds(
        [&] {
          // Closes the container of the previous round before its file is removed and created
          // anew. In the first round there is none and this does nothing.
          fs.reset();
          WriteContainer(path, password, photos, fs);
        },
        2);
    // The writer must be closed first: the assignment below would otherwise open the file for
    // reading while the old object still held it, as the right side is evaluated before the old
    // object is released.
    fs.reset();
    fs = Open(path, storage::omRead, password);
    const double read = bench::BestSeconds([&] { ReadContainer(*fs, buffer); }, 2);
    // Closed before the file is removed, so the next round starts with no container open.
    fs.reset();
    std::filesystem::remove(path);
    std::printf("# %s: write %.3f s (files %.3f s), read %.3f s (files %.3f s)\n",
                encrypted ? "encrypted" : "plain", write, plain_write, read, plain_read);
    bench::PrintRatio(encrypted ? "container_write_encrypted" : "container_write_plain", write, plain_write);
    bench::PrintRatio(encrypted ? "container_read_encrypted" : "container_read_plain", read, plain_read);
  }
  return 0;
}
