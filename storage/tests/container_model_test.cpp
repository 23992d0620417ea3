// The container against an in-memory model: boundary sizes and random
// operations over the three geometries, plain and encrypted, checked through
// the API and by the independent checker; hostile directories; running out of
// space part-way.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "platform/base/exception.h"
#include "platform/base/le_bytes.h"
#include "storage/container/solo_file_system.h"
#include "storage/tests/container_fixture.h"

namespace {

using storage::TSoloFileSystem;
using test_support::TempDir;
using Model = std::map<std::string, std::vector<uint8_t>>;

#if defined(__SANITIZE_ADDRESS__)
// Fewer steps under AddressSanitizer, since instrumented code runs slower; the boundary sizes that
// come before the random steps are still all covered.
constexpr int kRandomOperations = 80;
#else
constexpr int kRandomOperations = 300;
#endif
// Plain bytes per file the checker decrypts (its cipher is slow Python).
constexpr int64_t kCheckerDecryptLimit = 4096;

struct Geometry {
  int32_t page_size;
  int32_t extent;
  bool encrypted;
};

// Builds the suffix of each test name, such as "600_2_plain". GoogleTest accepts only letters,
// digits and underscores here and needs every suffix to be unique, so a new Geometry must differ
// from the others in at least one field.
std::string PrintGeometry(const testing::TestParamInfo<Geometry>& info) {
  return std::to_string(info.param.page_size) + "_" + std::to_string(info.param.extent) +
         (info.param.encrypted ? "_encrypted" : "_plain");
}

// Throws base::Exception when the container can't be opened, which the hostile and wrong-password
// tests rely on. Page size and extent are passed on every open, not only with omCreate. Tests that
// limit space pass a factory of budgeted parts; the others leave it empty.
std::unique_ptr<TSoloFileSystem> Open(const std::string& path, uint16_t mode,
                                      const std::string& password, const Geometry& g,
                                      storage::TPartFileFactory factory = nullptr) {
  return std::make_unique<TSoloFileSystem>(
      path, mode,
      storage::TContainerOptions{.password = password,
                                 .page_size = g.page_size,
                                 .extent_page_count = g.extent,
                                 .factory = std::move(factory)});
}

// Opens, seeks, writes and closes in one go, so no handle outlives a successful call. A position
// beyond the end is allowed and leaves a gap. The ASSERT macros need a void function and leave
// only this helper: after a failure the calling test runs on, with its model already or soon ahead
// of the container.
void WriteAt(TSoloFileSystem& fs, const std::string& name, int64_t position,
             const std::vector<uint8_t>& data, bool create = false) {
  const int32_t h = fs.FileOpen(name, create ? storage::omCreate : storage::omReadWrite);
  ASSERT_GE(h, 0) << name;
  ASSERT_EQ(fs.FileSeek(h, base::TSeekOrigin::soBeginning, position), position);
  ASSERT_EQ(fs.FileWrite(h, data.data(), int32_t(data.size())), int32_t(data.size()))
      << name << " error " << fs.LastError();
  fs.FileClose(h);
}

// Returns a value, so it must use EXPECT instead of ASSERT. A failed open gives an empty vector,
// which would equal an empty file in the model; the EXPECT_GE before it is what records the
// failure in that case.
std::vector<uint8_t> ReadAll(TSoloFileSystem& fs, const std::string& name) {
  const int32_t h = fs.FileOpen(name, storage::omRead);
  EXPECT_GE(h, 0) << name;
  if (h < 0) return {};
  std::vector<uint8_t> data(size_t(fs.FileGetSize(h)));
  EXPECT_EQ(fs.FileRead(h, data.data(), int32_t(data.size())), int32_t(data.size())) << name;
  fs.FileClose(h);
  return data;
}

// Works in both directions: the loop over the model finds lost or changed files, and the count of
// listed entries finds extra ones, such as a deleted file or an old name that came back.
void ExpectMatchesModel(TSoloFileSystem& fs, const Model& model) {
  for (const auto& [name, data] : model) EXPECT_EQ(ReadAll(fs, name), data) << name;
  storage::TSearchRec sr;
  size_t listed = 0;
  for (int32_t r = fs.FindFirst("/*.*", 0, sr); r == 0; r = fs.FindNext(sr)) ++listed;
  fs.FindClose(sr);
  EXPECT_EQ(listed, model.size());
}

// Callers destroy their TSoloFileSystem first, so the checker process reads a closed container.
// With a password, only the first 4096 bytes of each file enter the CRC on both sides; sizes are
// still compared in full, and later bytes are covered by ReadAll alone.
void ExpectCheckerAgrees(const std::string& path, const std::string& password, const Model& model,
                         bool allow_leaks = false) {
  const int64_t limit = password.empty() ? -1 : kCheckerDecryptLimit;
  const auto check = container_test::RunChecker(path, password, limit);
  ASSERT_TRUE(check.ran) << check.output;
  // Stays false unless the checker printed exactly "summary clean", so a run that stops before its
  // summary fails here too. Leaks arrive in a list of their own and are judged separately.
  EXPECT_TRUE(check.clean) << check.output;
  if (!allow_leaks) {
    EXPECT_TRUE(check.leaks.empty()) << check.output;
  }
  EXPECT_EQ(check.files.size(), model.size()) << check.output;
  for (const auto& [name, data] : model) {
    // The checker prints names from the root with a leading slash, while the model keeps them
    // bare.
    auto it = check.files.find("/" + name);
    ASSERT_NE(it, check.files.end()) << name;
    EXPECT_EQ(it->second.size, int64_t(data.size())) << name;
    EXPECT_EQ(it->second.crc, container_test::Crc32Hex(data, limit)) << name;
  }
}

class ContainerModel : public testing::TestWithParam<Geometry> {};

TEST_P(ContainerModel, RandomOperationsMatchTheModel) {
  const Geometry g = GetParam();
  TempDir dir;
  const std::string path = dir / "model.alb";
  const std::string password = g.encrypted ? "model password" : "";
  // Plain bytes in one page: 600 - 32 = 568 for the smallest geometry. A page of that size holds
  // 568 / 4 = 142 four-byte entries, so the two largest sizes below, 80656 and 80657 bytes, lie on
  // either side of what 142 data pages can hold.
  const int64_t d = g.page_size - 32;
  const int64_t per_map = d / 4;
  // A fixed seed, different for each geometry and for plain and encrypted (4200 and 4201 for page
  // size 600), so a failing sequence can be run again.
  std::mt19937 rng(uint32_t(g.page_size * 7 + g.encrypted));
  Model model;
  auto fs = Open(path, storage::omCreate, password, g);
  const std::vector<int64_t> sizes = {0, 1, 15, 16, 17, d - 1, d, d + 1, 2 * d, 3 * d + 5,
                                      per_map * d, per_map * d + 1};
  int serial = 0;
  for (int64_t size : sizes) {
    // Two files of each size: 12 sizes give 24 files, f0 to f23, which stays below the cap of 30.
    for (int copy = 0; copy < 2 && model.size() < 30; ++copy) {
      const std::string name = "f" + std::to_string(serial++) + ".dat";
      model[name] = container_test::RandomData(size_t(size), rng());
      WriteAt(*fs, name, 0, model[name], true);
    }
  }
  // Every boundary size, before the random operations churn them.
  fs.reset();
  ExpectCheckerAgrees(path, password, model);
  fs = Open(path, storage::omReadWrite, password, g);
  // Needs a model that isn't empty, or size() - 1 would wrap around. That holds because a delete
  // adds a new file at once and a rename keeps the count, so the model has 24 files throughout.
  const auto pick = [&]() {
    auto it = model.begin();
    std::advance(it, std::uniform_int_distribution<size_t>(0, model.size() - 1)(rng));
    return it;
  };
  const auto length = [&](int64_t most) { return std::uniform_int_distribution<int64_t>(1, most)(rng); };
  for (int op = 0; op < kRandomOperations; ++op) {
    auto it = pick();
    // A copy, not a reference: the delete and rename cases erase the map entry that owns the key.
    const std::string name = it->first;
    std::vector<uint8_t>& data = it->second;
    const int64_t size = int64_t(data.size());
    // Eight equal draws weight the operations: overwriting and resizing get two each, and
    // appending, sparse writing, deleting and renaming one each.
    switch (rng() % 8) {
      case 0:
      case 1: {  // overwrite at a random offset, possibly past the end
        // The upper bound is inclusive, so a write may start right at the end. With 100 bytes
        // stored, 20 bytes at 90 overwrite 10 and extend the file to 110; the model has to be
        // resized before the copy, or it would write past the vector.
        const int64_t at = std::uniform_int_distribution<int64_t>(0, size)(rng);
        const auto bytes = container_test::RandomData(size_t(length(3 * d)), rng());
        WriteAt(*fs, name, at, bytes);
        if (at + int64_t(bytes.size()) > size) data.resize(size_t(at) + bytes.size());
        std::copy(bytes.begin(), bytes.end(), data.begin() + at);
        break;
      }
      case 2: {  // append
        const auto bytes = container_test::RandomData(size_t(length(2 * d)), rng());
        WriteAt(*fs, name, size, bytes);
        data.insert(data.end(), bytes.begin(), bytes.end());
        break;
      }
      case 3:
      case 4: {  // grow or shrink
        const int64_t new_size = std::uniform_int_distribution<int64_t>(0, size + 3 * d)(rng);
        const int32_t h = fs->FileOpen(name, storage::omReadWrite);
        ASSERT_EQ(fs->FileSetSize(h, new_size), new_size);
        fs->FileClose(h);
        // Bytes gained by growing must read as zero, even where an earlier shrink cut off other
        // data at the same offsets.
        data.resize(size_t(new_size), 0);
        break;
      }
      case 5: {  // sparse write past the end
        // The distance is at least 1, so there is always a gap between the old end and the new
        // bytes, and the model fills it with zeros.
        const int64_t at = size + length(2 * d);
        const auto bytes = container_test::RandomData(size_t(length(d)), rng());
        WriteAt(*fs, name, at, bytes);
        data.resize(size_t(at), 0);
        data.insert(data.end(), bytes.begin(), bytes.end());
        break;
      }
      case 6: {  // delete, and a new file takes its place
        ASSERT_TRUE(fs->DeleteFile(name));
        // Ends the life of `it` and `data`; nothing after this in the case may use them.
        model.erase(name);
        const std::string fresh = "n" + std::to_string(serial++) + ".dat";
        model[fresh] = container_test::RandomData(size_t(length(2 * d)), rng());
        WriteAt(*fs, fresh, 0, model[fresh], true);
        break;
      }
      default: {  // rename
        const std::string fresh = "r" + std::to_string(serial++) + ".dat";
        ASSERT_TRUE(fs->RenameFile(name, fresh));
        // Inserting into a std::map leaves references to other entries valid, so `data` still
        // names the old entry here. The erase has to come after the move.
        model[fresh] = std::move(data);
        model.erase(name);
        break;
      }
    }
  }
  // Compared once through the object that did the work and again after reopening, which tells a
  // wrong result in memory from one that was stored wrongly.
  ExpectMatchesModel(*fs, model);
  fs.reset();

  if (g.encrypted) {
    EXPECT_THROW(Open(path, storage::omReadWrite, "wrong", g), base::Exception);
    EXPECT_THROW(Open(path, storage::omReadWrite, "", g), base::Exception);
  }
  // Opening with the right password after the two refused attempts also shows that those left the
  // container usable.
  fs = Open(path, storage::omReadWrite, password, g);
  ExpectMatchesModel(*fs, model);
  fs.reset();
  ExpectCheckerAgrees(path, password, model);
}

// The 600-byte pages with extents of two make even small files span many pages, so page and extent
// borders are crossed often; the larger pages run the same steps at other ratios.
INSTANTIATE_TEST_SUITE_P(Geometries, ContainerModel,
                         testing::Values(Geometry{600, 2, false}, Geometry{600, 2, true},
                                         Geometry{4096, 8, false}, Geometry{4096, 8, true},
                                         Geometry{8192, 16, false}, Geometry{8192, 16, true}),
                         PrintGeometry);

// Directory pages are rewritten through the page file with valid checksums,
// so only the structure is hostile.
void DamageDirectory(const std::string& path, const std::function<void(storage::TSoloHeader&, std::vector<uint8_t>&)>& damage) {
  storage::TPageFileManager pf(path, storage::omReadWrite);
  storage::TPageBuffer page;
  page.Data.resize(size_t(pf.PageDataSize()));
  // Directory records are 512 bytes and only whole ones are handled: 4064 / 512 * 512 = 3584, or
  // seven records. This is why an item count of 8 in the cases below reaches beyond the page.
  const int32_t bytes = pf.PageDataSize() / 512 * 512;
  const int32_t first = pf.Header().FirstDirPage();
  pf.ReadPage(page, first, bytes);
  damage(pf.Header(), page.Data);
  pf.WritePage(page, first, bytes);
  // Needed for the case that changes only the item count, which lives in the header and not in the
  // page.
  pf.SaveHeader();
}

TEST(ContainerHostile, DamagedDirectoriesFailToLoadCleanly) {
  const Geometry g{4096, 8, false};
  using Damage = std::function<void(storage::TSoloHeader&, std::vector<uint8_t>&)>;
  const std::vector<std::pair<const char*, Damage>> cases = {
      {"parent cycle",
       [](storage::TSoloHeader&, std::vector<uint8_t>& d) {
         // Offset 40 of a record holds the parent's index. Item 0 gets parent 1 and item 1 gets
         // parent 0, so a walk towards the root would never end without a check.
         base::le::PutI32(d.data() + 40, 1);
         base::le::PutI32(d.data() + 512 + 40, 0);
       }},
      {"parent out of range",
       [](storage::TSoloHeader&, std::vector<uint8_t>& d) { base::le::PutI32(d.data() + 40, 99); }},
      {"item count beyond the pages",
       [](storage::TSoloHeader& h, std::vector<uint8_t>&) { h.SetDirItemCount(8); }},
      {"map page is a free-space page",
       [](storage::TSoloHeader&, std::vector<uint8_t>& d) { base::le::PutI32(d.data(), 2); }},
      {"map page beyond the container",
       [](storage::TSoloHeader&, std::vector<uint8_t>& d) { base::le::PutI32(d.data(), 1 << 30); }},
      {"unterminated name",
       [](storage::TSoloHeader&, std::vector<uint8_t>& d) {
         // Overwrites 260 bytes from offset 224, leaving no zero byte to end the name.
         std::fill(d.begin() + 224, d.begin() + 484, 'n');
       }},
  };
  for (const auto& [label, damage] : cases) {
    TempDir dir;
    const std::string path = dir / "h.alb";
    {
      // The inner scope closes the container before DamageDirectory opens the same path.
      auto fs = Open(path, storage::omCreate, "", g);
      WriteAt(*fs, "a.dat", 0, {1, 2, 3}, true);
      WriteAt(*fs, "b.dat", 0, {4}, true);
    }
    DamageDirectory(path, damage);
    if (std::string(label) == "unterminated name") {
      // Names are cut at 259 bytes: the container still opens.
      auto fs = Open(path, storage::omReadWrite, "", g);
      EXPECT_TRUE(fs->FileExists(std::string(259, 'n'))) << label;
      continue;
    }
    EXPECT_THROW(Open(path, storage::omReadWrite, "", g), base::Exception) << label;
  }
}

// A volume that fills up part-way: the failing write reports -17 and fires
// OnOutOfSpace; what was stored before survives, and no page is owned twice.
TEST(ContainerOutOfSpace, FailedGrowthKeepsTheContainerConsistent) {
  const Geometry g{600, 2, false};
  const auto earlier = container_test::RandomData(3000, 11);
  const auto big = container_test::RandomData(40000, 12);
  // Tries 42 budgets from 0 to 69700. The step isn't a multiple of the 600-byte page, so space
  // runs out at varying points within a page.
  for (int64_t budget = 0; budget < 70000; budget += 1700) {
    TempDir dir;
    const std::string path = dir / "full.alb";
    auto space = std::make_shared<container_test::SpaceBudget>();
    // In effect unlimited, so creating the container and storing earlier.dat can't fail. The open
    // parts share this object, so lowering `left` afterwards takes effect on them at once.
    space->left = int64_t(1) << 40;
    Model model;
    int out_of_space = 0;
    {
      auto fs = Open(path, storage::omCreate, "", g, container_test::BudgetFactory(space));
      fs->OnOutOfSpace = [&](TSoloFileSystem&) { ++out_of_space; };
      WriteAt(*fs, "earlier.dat", 0, earlier, true);
      model["earlier.dat"] = earlier;
      space->left = budget;
      bool failed = false;
      for (int i = 0; i < 6 && !failed; ++i) {
        const std::string name = "big" + std::to_string(i) + ".dat";
        const int32_t h = fs->FileOpen(name, storage::omCreate);
        // Creating a file can itself need space. The name isn't in the model yet, so a refused
        // create must leave no entry behind.
        if (h < 0) {
          EXPECT_EQ(fs->LastError(), storage::errNoSpace);
          failed = true;
          break;
        }
        // Recorded as empty before the write, because a failed write stores nothing: the file must
        // still exist afterwards with size 0.
        model[name] = {};
        const int32_t wrote = fs->FileWrite(h, big.data(), int32_t(big.size()));
        if (wrote != int32_t(big.size())) {
          EXPECT_EQ(wrote, 0) << budget;
          EXPECT_EQ(fs->LastError(), storage::errNoSpace) << budget;
          failed = true;
        } else {
          model[name] = big;
        }
        fs->FileClose(h);
      }
      // The loop ends at the first failure, so the event must fire exactly once, and not again
      // when the handle is closed.
      EXPECT_EQ(out_of_space, failed ? 1 : 0) << budget;
    }
    auto fs = Open(path, storage::omReadWrite, "", g);
    ExpectMatchesModel(*fs, model);
    fs.reset();
    ExpectCheckerAgrees(path, "", model);
  }
}

// A device that stops taking writes at any point of shrinking, deleting
// and appending: the entry always lets go of pages before they are freed,
// so the container reopens with no page owned twice or owned and free.
TEST(ContainerWriteFailure, InterruptedChangesNeverCrossLink) {
  const Geometry g{600, 2, false};
  const auto a = container_test::RandomData(20000, 21);
  const auto b = container_test::RandomData(5000, 22);
  const auto c = container_test::RandomData(3000, 23);
  const auto more = container_test::RandomData(4000, 24);
  // Each step allows 600 more bytes, one page of this geometry, which moves the point of failure
  // through the sequence. Shrinking a.dat from 20000 to 1500 bytes alone cuts its data from 36
  // pages to 3.
  for (int64_t budget = 0; budget < 16000; budget += 600) {
    TempDir dir;
    const std::string path = dir / "cut.alb";
    auto space = std::make_shared<container_test::SpaceBudget>();
    space->left = int64_t(1) << 40;
    {
      auto fs = Open(path, storage::omCreate, "", g, container_test::BudgetFactory(space));
      WriteAt(*fs, "a.dat", 0, a, true);
      WriteAt(*fs, "b.dat", 0, b, true);
      WriteAt(*fs, "c.dat", 0, c, true);
      // Shrinking and deleting mostly rewrite existing pages; with growth alone charged, such
      // writes would never be refused. Switched on only after the three files are stored.
      space->all_writes = true;
      space->left = budget;
      // Return values are ignored and exceptions swallowed because any step may fail at some
      // budget. What counts is the state found on reopening, without the budget.
      try {
        const int32_t h = fs->FileOpen("a.dat", storage::omReadWrite);
        fs->FileSetSize(h, 1500);
        fs->FileClose(h);
        fs->DeleteFile("b.dat");
        const int32_t hc = fs->FileOpen("c.dat", storage::omReadWrite);
        fs->FileSeek(hc, base::TSeekOrigin::soEnd, 0);
        fs->FileWrite(hc, more.data(), int32_t(more.size()));
        fs->FileClose(hc);
      } catch (const base::Exception&) {
      }
    }
    auto fs = Open(path, storage::omReadWrite, "", g);
    // Accepts a change that was done, not done or cut short, as long as the bytes left are a
    // leading part of the expected ones. The length check must come first and stop the lambda, or
    // std::equal would read past the end of `whole`.
    const auto expect_prefix = [&](const std::string& name, const std::vector<uint8_t>& whole) {
      if (!fs->FileExists(name)) return;
      const auto got = ReadAll(*fs, name);
      ASSERT_LE(got.size(), whole.size()) << name << " " << budget;
      EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin())) << name << " " << budget;
    };
    expect_prefix("a.dat", a);
    expect_prefix("b.dat", b);
    auto c_more = c;
    c_more.insert(c_more.end(), more.begin(), more.end());
    expect_prefix("c.dat", c_more);
    // The lambda accepts an absent file, which is right only for b.dat, the one being deleted.
    EXPECT_TRUE(fs->FileExists("a.dat"));
    EXPECT_TRUE(fs->FileExists("c.dat"));
    fs.reset();
    // Only `clean` is required: pages that no file owns may remain after an interruption, so leaks
    // aren't tested here.
    const auto check = container_test::RunChecker(path);
    EXPECT_TRUE(check.clean) << budget << "\n" << check.output;
  }
}

}  // namespace
