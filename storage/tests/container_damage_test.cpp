// Containers whose structures were changed behind their checksums: every
// open, listing, read and write either works or raises a clear exception;
// nothing crashes, hangs or touches memory it should not.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "platform/base/exception.h"
#include "platform/base/le_bytes.h"
#include "storage/container/solo_file_system.h"
#include "storage/tests/container_fixture.h"

namespace {

using storage::TPageBuffer;
using storage::TPageFileManager;
using storage::TSoloFileSystem;
using test_support::TempDir;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer slows each round down, so fewer are run.
constexpr int kRounds = 120;
#else
constexpr int kRounds = 300;
#endif

// Writes 21 files, seven sizes in each of three folders. The container is closed when fs goes out
// of scope, which has to happen before it is copied.
void BuildContainer(const std::string& path) {
  TSoloFileSystem fs(path, storage::omCreate, {.page_size = 600, .extent_page_count = 2});
  fs.ForceDirectories("d1/d2");
  // A page of 600 bytes holds 568 bytes of data, so 567, 568 and 569 surround the step to a second
  // page. A map page has room for 142 four-byte entries, so 142 * 568 + 1 = 80657 bytes need one
  // entry more than it can hold.
  const int64_t sizes[] = {0, 1, 567, 568, 569, 142 * 568 + 1, 3000};
  int n = 0;
  for (const char* folder : {"", "d1/", "d1/d2/"}) {
    for (int64_t size : sizes) {
      const std::string name = std::string(folder) + "f" + std::to_string(n++);
      const int32_t h = fs.FileOpen(name, storage::omCreate);
      // n was already advanced with the name, so each file gets its own seed and contents.
      const auto data = container_test::RandomData(size_t(size), uint32_t(n));
      fs.FileWrite(h, data.data(), int32_t(data.size()));
      fs.FileClose(h);
    }
  }
}

// Favours the edges of the page range: total - 1 is the last page, total the first one outside.
// The random pick runs from 0 to total + 1, so it is mostly a plausible but wrong page.
int32_t Hostile(std::mt19937& rng, int32_t total) {
  const int32_t picks[] = {-1, 0, 1, 2, 3, total - 1, total, total + 1, 1 << 30, -(1 << 30),
                           int32_t(rng() % uint32_t(total + 2))};
  return picks[rng() % (sizeof picks / sizeof picks[0])];
}

// One structural change, written back with a valid checksum.
void Damage(const std::string& path, std::mt19937& rng) {
  TPageFileManager pf(path, storage::omReadWrite, {.page_size = 600, .extent_page_count = 2});
  const int32_t total = pf.Header().TotalPageCount();
  const int32_t kind = int32_t(rng() % 3);
  if (kind == 0) {
    const int offsets[] = {28, 32, 36, 40, 44, 48};
    // Writes straight into the header's bytes, past its accessors; SaveHeader then stores them.
    base::le::PutI32(pf.Header().Bytes() + offsets[rng() % 6], Hostile(rng, total));
    pf.SaveHeader();
    return;
  }
  // A directory page or a page-map page.
  for (int tries = 0; tries < 200; ++tries) {
    // Starts at page 1, which leaves page 0 out of the draw.
    const int32_t page_no = 1 + int32_t(rng() % uint32_t(total - 1));
    TPageBuffer page;
    // Reads no data yet, only enough to learn the page type; a page that cannot be read is
    // skipped.
    if (storage::CatchStorageError([&] { pf.ReadPage(page, page_no, 0); })) continue;
    const bool directory = page.PageType == storage::ptDirectory;
    if (!(directory && kind == 1) && !(page.PageType == storage::ptFileMap && kind == 2)) continue;
    const int32_t size = directory ? 512 : pf.PageDataSize();
    // Made as large as a full page's data, so the highest map offset, 4 * 141, still has its four
    // bytes inside.
    page.Data.resize(size_t(pf.PageDataSize()));
    // The container stays unchanged when this read fails, and also when 200 draws find no suitable
    // page.
    if (storage::CatchStorageError([&] { pf.ReadPage(page, page_no, size); })) return;
    // One change in five hits the link to the next page instead of the page's contents.
    if (rng() % 5 == 0) {
      page.NextPage = Hostile(rng, total);
    } else if (directory) {
      const int fields[] = {0, 4, 8, 36, 40, 220, 221, 222};
      // The offset decides the width: from 220 on a single byte of 0 to 2, at 4 an eight-byte
      // number below 2^44, elsewhere a four-byte page-like value.
      const int at = fields[rng() % 8];
      if (at >= 220) page.Data[size_t(at)] = uint8_t(rng() % 3);
      else if (at == 4)
        base::le::PutI64(page.Data.data() + 4, int64_t(rng()) * int64_t(rng() % 4096));
      else
        base::le::PutI32(page.Data.data() + at, Hostile(rng, total));
    } else {
      base::le::PutI32(page.Data.data() + 4 * (rng() % 142), Hostile(rng, total));
    }
    pf.WritePage(page, page_no, size);
    return;
  }
}

// Collects the names first and changes files afterwards, so no search is open while the directory
// is modified.
void Exercise(const std::string& path) {
  TSoloFileSystem fs(path, storage::omReadWrite, {.page_size = 600, .extent_page_count = 2});
  std::vector<std::string> names;
  for (const char* folder : {"/", "/d1/", "/d1/d2/"}) {
    storage::TSearchRec sr;
    for (int32_t r = fs.FindFirst(std::string(folder) + "*.*", 0, sr); r == 0; r = fs.FindNext(sr))
      names.push_back(std::string(folder) + sr.Name);
    fs.FindClose(sr);
  }
  // Holds the largest file as built, 80657 bytes. A damaged size may be far larger, so the read
  // below is limited to the buffer.
  std::vector<uint8_t> buffer(100000);
  for (const std::string& name : names) {
    const int32_t h = fs.FileOpen(name, storage::omReadWrite);
    // A negative handle is an orderly refusal, not an exception, and the other files are still
    // tried.
    if (h < 0) continue;
    const int64_t size = fs.FileGetSize(h);
    fs.FileRead(h, buffer.data(), int32_t(std::min<int64_t>(size, int64_t(buffer.size()))));
    fs.FileSeek(h, base::TSeekOrigin::soBeginning, std::max<int64_t>(0, size / 2));
    // 700 bytes are more than one page's 568, so the write crosses a page boundary.
    fs.FileWrite(h, buffer.data(), 700);
    fs.FileSetSize(h, std::max<int64_t>(0, size / 3));
    fs.FileClose(h);
  }
  // Gives back the pages of every third file, so the new file after it is written to a container
  // that has freed pages to manage.
  for (size_t i = 0; i < names.size(); i += 3) fs.DeleteFile(names[i]);
  const int32_t h = fs.FileOpen("/new.dat", storage::omCreate);
  if (h >= 0) fs.FileWrite(h, buffer.data(), 5000);
}

TEST(ContainerDamage, HostileStructuresRaiseOrWork) {
  TempDir dir;
  const std::string pristine = dir / "pristine.alb";
  BuildContainer(pristine);
  // The fixed seed repeats the same sequence of changes in each run.
  std::mt19937 rng(77);
  int raised = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string path = dir / "damaged.alb";
    // A fresh copy per round keeps the damage of one round out of the next.
    std::filesystem::copy_file(pristine, path, std::filesystem::copy_options::overwrite_existing);
    const int changes = 1 + int(rng() % 3);
    try {
      // A later change opens a container that is already damaged, so Damage may raise too; that
      // counts like an exception from Exercise.
      for (int i = 0; i < changes; ++i) Damage(path, rng);
      Exercise(path);
    } catch (const base::Exception& e) {
      EXPECT_GT(std::strlen(e.what()), 0u);
      ++raised;
    }
  }
  // Most changes are caught when the container opens or a map is read.
  EXPECT_GT(raised, kRounds / 10);
}

}  // namespace
