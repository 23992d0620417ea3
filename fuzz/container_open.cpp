// A container image as hostile input: it is opened in memory (password
// "pw"), searched, every file read to its end (at most 1 MB),
// and the first file is written, grown, cut and deleted; a new file and a
// directory are made. Every failure must be a base::Exception or a code;
// nothing reaches the disk beyond the image itself.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/exception.h"
#include "storage/container/solo_file_system.h"

namespace {

constexpr int64_t kMaxRead = 1 << 20;

std::string ImagePath() {
  static const std::string path = "/tmp/fuzz_container_" + std::to_string(::getpid()) + ".alb";
  return path;
}

void Exercise(storage::TSoloFileSystem& fs) {
  storage::TSearchRec sr;
  for (int32_t found = fs.FindFirst("*.*", storage::faDirectory, sr), n = 0; found == 0 && n < 200;
       found = fs.FindNext(sr), ++n) {
  }
  fs.FindClose(sr);
  std::vector<std::string> files;
  const storage::TDIRManager& dir = fs.Directory();
  for (int32_t i = 0; i < dir.ItemCount() && files.size() < 200; ++i)
    if (!dir.Item(i).Deleted() && !dir.Item(i).IsDirectory()) files.push_back(dir.GetItemPath(i));
  std::vector<uint8_t> buffer(65536);
  for (const std::string& name : files) {
    const int32_t h = fs.FileOpen(name, storage::omRead);
    if (h < 0) continue;
    for (int64_t done = 0; done < kMaxRead;) {
      const int32_t got = fs.FileRead(h, buffer.data(), int32_t(buffer.size()));
      if (got <= 0) break;
      done += got;
    }
    fs.FileClose(h);
  }
  if (!files.empty()) {
    const int32_t h = fs.FileOpen(files[0], storage::omReadWrite);
    if (h >= 0) {
      fs.FileSeek(h, base::TSeekOrigin::soBeginning, 100);
      fs.FileWrite(h, buffer.data(), 5000);
      fs.FileSetSize(h, fs.FileGetSize(h) + 3000);
      fs.FileSetSize(h, 10);
      fs.FileClose(h);
    }
    fs.DeleteFile(files[0]);
  }
  const int32_t h = fs.FileOpen("\\new\\made.dat", storage::omCreate);
  if (h >= 0) {
    fs.FileWrite(h, buffer.data(), 7000);
    fs.FileClose(h);
  }
  fs.ForceDirectories("\\a\\b\\c");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > (4 << 20)) return 0;
  const std::string path = ImagePath();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  try {
    storage::TSoloFileSystem fs(path, storage::omCreate,
                                {.password = "pw", .in_memory = true});
    Exercise(fs);
  } catch (const base::Exception&) {
  }
  ::unlink(path.c_str());
  return 0;
}
