/*
 * Exercises TSoloFileSystem, a container that keeps files, directories and passwords inside one
 * paged file. Make opens or creates a container, while WriteWhole and ReadWhole move a complete
 * file through the handle calls FileOpen, FileWrite, FileRead and FileClose. Many tests close the
 * container and open it again, so that the result comes from what was stored and not from memory,
 * and some then pass the closed file to an external checker. The last test drives a table of
 * damaged pages and device faults through the public methods and compares the result, LastError
 * and the surviving contents.
 */
#include "storage/container/solo_file_system.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "storage/crypto/password_header.h"
#include "storage/tests/container_fixture.h"

namespace {

using storage::TSoloFileSystem;
using test_support::TempDir;

// The returned pointer owns the open container: resetting it or leaving its scope closes the file,
// and the tests that reopen a path depend on that. A call whose result is not kept creates a
// container and closes it at the end of the statement.
std::unique_ptr<TSoloFileSystem> Make(const std::string& path, uint16_t mode,
                                      const std::string& password = "", int32_t page_size = 4096,
                                      int32_t extent = 8) {
  return std::make_unique<TSoloFileSystem>(
      path, mode,
      storage::TContainerOptions{
          .password = password, .page_size = page_size, .extent_page_count = extent});
}

// The checks are EXPECT because ASSERT cannot be used in a function that returns a value. After a
// failed open the code therefore runs on, and the clamp to 0 keeps a negative error code from
// turning into a huge vector size.
std::vector<uint8_t> ReadWhole(TSoloFileSystem& fs, const std::string& name) {
  const int32_t h = fs.FileOpen(name, storage::omRead);
  EXPECT_GE(h, 0) << name;
  std::vector<uint8_t> data(size_t(std::max<int64_t>(0, fs.FileGetSize(h))));
  EXPECT_EQ(fs.FileRead(h, data.data(), int32_t(data.size())), int32_t(data.size()));
  fs.FileClose(h);
  return data;
}

// Opening with omCreate replaces a closed file of the same name, so earlier content does not
// survive the call.
void WriteWhole(TSoloFileSystem& fs, const std::string& name, const std::vector<uint8_t>& data) {
  const int32_t h = fs.FileOpen(name, storage::omCreate);
  ASSERT_GE(h, 0) << name;
  EXPECT_EQ(fs.FileWrite(h, data.data(), int32_t(data.size())), int32_t(data.size()));
  fs.FileClose(h);
}

TEST(SoloFileSystem, HandleReadWriteSemantics) {
  TempDir dir;
  auto fs = Make(dir / "c.alb", storage::omCreate);
  const int32_t h = fs->FileOpen("a.dat", storage::omCreate);
  // Handles start at 0, so 0 is a valid handle and failures are negative; the other tests check
  // for h >= 0.
  ASSERT_EQ(h, 0);
  const uint8_t one = 0x5A;
  EXPECT_EQ(fs->FileWrite(h, &one, 1), 1);
  EXPECT_EQ(fs->FileGetSize(h), 1);
  // Reads and writes share one position, which stands at 1 after the write and has to go back
  // before the byte can be read.
  fs->FileSeek(h, base::TSeekOrigin::soBeginning, 0);
  uint8_t back = 0;
  EXPECT_EQ(fs->FileRead(h, &back, 1), 1);
  EXPECT_EQ(back, one);
  // Writing into the middle of a page keeps its other bytes.
  const auto data = container_test::RandomData(10000, 3);
  fs->FileSeek(h, base::TSeekOrigin::soBeginning, 0);
  ASSERT_EQ(fs->FileWrite(h, data.data(), 10000), 10000);
  fs->FileSeek(h, base::TSeekOrigin::soBeginning, 5000);
  const uint8_t patch[3] = {1, 2, 3};
  ASSERT_EQ(fs->FileWrite(h, patch, 3), 3);
  auto expect = data;
  std::copy(patch, patch + 3, expect.begin() + 5000);
  // Reading at or past the end gives 0; 10 bytes from Size - 4 give 4.
  uint8_t buffer[10];
  fs->FileSeek(h, base::TSeekOrigin::soBeginning, 10000);
  EXPECT_EQ(fs->FileRead(h, buffer, 10), 0);
  // Four bytes before the end is position 9996, so a request for 10 bytes gets 4 and leaves the
  // position at 10000.
  fs->FileSeek(h, base::TSeekOrigin::soEnd, -4);
  EXPECT_EQ(fs->FileRead(h, buffer, 10), 4);
  // Negative positions are refused.
  EXPECT_EQ(fs->FileSeek(h, base::TSeekOrigin::soBeginning, -1), storage::errBadPosition);
  // Moving by 0 from the current place reports the position. It is still 10000, so the refused
  // seek did not move it.
  EXPECT_EQ(fs->FileSeek(h, base::TSeekOrigin::soCurrent, 0), 10000);
  fs->FileClose(h);
  EXPECT_EQ(ReadWhole(*fs, "a.dat"), expect);
  EXPECT_EQ(fs->FileOpen("missing.dat", storage::omRead), -1);
}

TEST(SoloFileSystem, SetSizeToZeroReleasesAllPages) {
  TempDir dir;
  auto fs = Make(dir / "c.alb", storage::omCreate);
  WriteWhole(*fs, "a.dat", container_test::RandomData(50000, 4));
  const int32_t h = fs->FileOpen("a.dat", storage::omReadWrite);
  EXPECT_EQ(fs->FileSetSize(h, 0), 0);
  EXPECT_EQ(fs->FileSeek(h, base::TSeekOrigin::soCurrent, 0), 0);
  // The container's single entry has index 0, and -1 in its first map page means that no page map
  // is left.
  EXPECT_EQ(fs->Directory().Item(0).FirstMapPageNo(), -1);
  fs->FileClose(h);
  // The checker reads the file on disk, so the container has to be closed first.
  fs.reset();
  const auto check = container_test::RunChecker(dir / "c.alb");
  EXPECT_TRUE(check.clean) << check.output;
  EXPECT_TRUE(check.leaks.empty()) << check.output;
}

// Creating over a file that is open elsewhere fails with -16 and leaves the
// old file as it was.
TEST(SoloFileSystem, CreateOverAnOpenFileFails) {
  TempDir dir;
  auto fs = Make(dir / "c.alb", storage::omCreate);
  WriteWhole(*fs, "a.dat", {1, 2, 3});
  const int32_t reader = fs->FileOpen("a.dat", storage::omRead);
  // The code comes back in place of a handle and is also kept in LastError.
  EXPECT_EQ(fs->FileOpen("a.dat", storage::omCreate), storage::errCannotReplace);
  EXPECT_EQ(fs->LastError(), storage::errCannotReplace);
  // Deletion is refused for the same reason: the reader still has the file open.
  EXPECT_FALSE(fs->DeleteFile("a.dat"));
  fs->FileClose(reader);
  EXPECT_EQ(ReadWhole(*fs, "a.dat"), (std::vector<uint8_t>{1, 2, 3}));
  // A closed file is replaced by an empty one.
  const int32_t h = fs->FileOpen("a.dat", storage::omCreate);
  EXPECT_EQ(fs->FileGetSize(h), 0);
  fs->FileClose(h);
  EXPECT_FALSE(fs->DeleteFile("missing"));
}

// Writing operations refuse at once, change nothing, and say so.
TEST(SoloFileSystem, WritesAreRefusedForReadHandlesAndReadOnlyContainers) {
  TempDir dir;
  {
    auto fs = Make(dir / "c.alb", storage::omCreate);
    WriteWhole(*fs, "a.dat", {1, 2, 3});
    // Here the container is writable and the handle is not; the second half turns that round.
    const int32_t h = fs->FileOpen("a.dat", storage::omRead);
    const uint8_t byte = 9;
    // FileWrite reports a refusal as 0 bytes with the reason in LastError, whereas FileSetSize
    // returns the code itself.
    EXPECT_EQ(fs->FileWrite(h, &byte, 1), 0);
    EXPECT_EQ(fs->LastError(), storage::errWriteRefused);
    EXPECT_EQ(fs->FileSetSize(h, 0), storage::errWriteRefused);
    fs->FileClose(h);
  }
  auto fs = Make(dir / "c.alb", storage::omRead);
  EXPECT_TRUE(fs->ReadOnly());
  // Opening for writing succeeds even in a read-only container; the refusal comes with the first
  // write or size change.
  const int32_t h = fs->FileOpen("a.dat", storage::omReadWrite);
  ASSERT_GE(h, 0);
  const uint8_t byte = 9;
  EXPECT_EQ(fs->FileWrite(h, &byte, 1), 0);
  EXPECT_EQ(fs->LastError(), storage::errWriteRefused);
  EXPECT_EQ(fs->FileSetSize(h, 10), storage::errWriteRefused);
  fs->FileClose(h);
  EXPECT_FALSE(fs->DeleteFile("a.dat"));
  EXPECT_FALSE(fs->RenameFile("a.dat", "b.dat"));
  EXPECT_FALSE(fs->ForceDirectories("d"));
  // Creating a file is refused at the open, with the code as the result, unlike opening an
  // existing one above.
  EXPECT_EQ(fs->FileOpen("n.dat", storage::omCreate), storage::errWriteRefused);
  EXPECT_EQ(ReadWhole(*fs, "a.dat"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SoloFileSystem, ContainerPasswordIsChecked) {
  TempDir dir;
  const std::string path = dir / "c.alb";
  {
    auto fs = Make(path, storage::omCreate, "secret");
    EXPECT_TRUE(fs->IsEncrypted());
    WriteWhole(*fs, "a.dat", {7, 8, 9});
  }
  EXPECT_TRUE(storage::IsSoloFileEncrypted(path));
  EXPECT_TRUE(storage::CheckSoloFilePassword(path, "secret"));
  // Passwords are case-sensitive.
  EXPECT_FALSE(storage::CheckSoloFilePassword(path, "Secret"));
  EXPECT_FALSE(storage::CheckSoloFilePassword(path, ""));
  try {
    // The constructor is expected to throw, so FAIL on the next line is reached only when a wrong
    // password was accepted.
    Make(path, storage::omReadWrite, "wrong");
    FAIL() << "wrong password accepted";
  } catch (const base::Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "TSoloFileSystem.Create - invalid password specified, file name = \"" + path + "\"");
  }
  auto fs = Make(path, storage::omReadWrite, "secret");
  EXPECT_EQ(ReadWhole(*fs, "a.dat"), (std::vector<uint8_t>{7, 8, 9}));
}

TEST(SoloFileSystem, PlainContainerOpensWithAnyPasswordAndForgetsIt) {
  TempDir dir;
  Make(dir / "c.alb", storage::omCreate);
  EXPECT_FALSE(storage::IsSoloFileEncrypted(dir / "c.alb"));
  // With no encryption there is nothing to compare with, so the check accepts whatever password is
  // given.
  EXPECT_TRUE(storage::CheckSoloFilePassword(dir / "c.alb", "anything"));
  auto fs = Make(dir / "c.alb", storage::omReadWrite, "anything");
  // The password given for a plain container is dropped, so a caller reading it back does not take
  // the container for a protected one.
  EXPECT_EQ(fs->Password(), "");
}

// A wrong data key that slipped past the 16-bit check of the password
// header is caught by the first directory entry.
TEST(SoloFileSystem, WrongDataKeyIsCaughtByTheDirectory) {
  TempDir dir;
  const std::string path = dir / "c.alb";
  { WriteWhole(*Make(path, storage::omCreate, "secret"), "a.dat", {1}); }
  // Re-key the header: a password header for "other" whose data key differs
  // from the one the pages were written with.
  {
    // This opens the layer of raw pages and header below the directory, using the password that
    // still matches.
    storage::TPageFileManager pf(path, storage::omReadWrite, {.password = "secret"});
    // Only the header is replaced; the pages stay encrypted with the old data key. The header
    // alone would now accept "other", so the refusals below have to come from decrypting a
    // directory entry.
    storage::MakePasswordHeader(pf.Header().PasswordHeader(), "other");
    pf.SaveHeader();
  }
  EXPECT_FALSE(storage::CheckSoloFilePassword(path, "other"));
  EXPECT_THROW(Make(path, storage::omReadWrite, "other"), base::Exception);
}

// A file with a password of its own opens only with it; without a password
// handler the answer is Cancel, with one it is asked again.
TEST(SoloFileSystem, PerFilePasswordAsksThroughTheCallback) {
  TempDir dir;
  auto fs = Make(dir / "c.alb", storage::omCreate);
  {
    // The third argument protects this one file; the container itself has no password.
    const int32_t h = fs->FileOpen("p.dat", storage::omCreate, "pw");
    ASSERT_GE(h, 0);
    const uint8_t byte = 42;
    EXPECT_EQ(fs->FileWrite(h, &byte, 1), 1);
    fs->FileClose(h);
  }
  // No handler is installed yet, so the wrong password ends the open at once.
  EXPECT_EQ(fs->FileOpen("p.dat", storage::omRead, "bad"), -1);
  int asked = 0;
  // The handler answers through its reference parameters: it puts in a new password and clears
  // cancel to have the open tried again.
  fs->OnPassword = [&](TSoloFileSystem&, const std::string& name, std::string& password,
                       bool& cancel) {
    EXPECT_EQ(name, "p.dat");
    ++asked;
    password = "pw";
    cancel = false;
  };
  const int32_t h = fs->FileOpen("p.dat", storage::omRead, "bad");
  EXPECT_EQ(asked, 1);
  ASSERT_GE(h, 0);
  uint8_t byte = 0;
  EXPECT_EQ(fs->FileRead(h, &byte, 1), 1);
  EXPECT_EQ(byte, 42);
  fs->FileClose(h);
  // This handler leaves its parameters alone, which counts as Cancel. The counter rises from 1 to
  // 2, so the question is put once and not repeated.
  fs->OnPassword = [&](TSoloFileSystem&, const std::string&, std::string&, bool&) { ++asked; };
  EXPECT_EQ(fs->FileOpen("p.dat", storage::omRead, "bad"), -1);
  EXPECT_EQ(asked, 2);
}

// More files than the page-map cache holds, each grown from nothing in one
// write: a file being grown keeps its fresh map while the cache empties.
TEST(SoloFileSystem, ManyFilesBeyondTheMapCache) {
  TempDir dir;
  std::vector<std::vector<uint8_t>> contents;
  {
    // Small pages make small files need several of them: 1200 bytes do not fit in two 600-byte
    // pages, since a page also carries a header, so each file here takes at least three.
    auto fs = Make(dir / "c.alb", storage::omCreate, "", 600, 2);
    for (int i = 0; i < 130; ++i) {
      // Size and seed both follow i, so no two files are alike and a page map mixed up between
      // files shows as a content mismatch.
      contents.push_back(container_test::RandomData(size_t(1200 + i), uint32_t(i)));
      WriteWhole(*fs, "f" + std::to_string(i), contents.back());
    }
    // Reads 19 files, f0 to f126 in steps of 7, while the container that wrote them is still open.
    // The full pass after reopening takes the maps from disk.
    for (int i = 0; i < 130; i += 7) EXPECT_EQ(ReadWhole(*fs, "f" + std::to_string(i)), contents[size_t(i)]);
  }
  auto fs = Make(dir / "c.alb", storage::omReadWrite, "", 600, 2);
  for (int i = 0; i < 130; ++i) EXPECT_EQ(ReadWhole(*fs, "f" + std::to_string(i)), contents[size_t(i)]) << i;
  fs.reset();
  const auto check = container_test::RunChecker(dir / "c.alb");
  EXPECT_TRUE(check.clean) << check.output;
  EXPECT_TRUE(check.leaks.empty()) << check.output;
  EXPECT_EQ(check.files.size(), 130u);
}

TEST(SoloFileSystem, MemoryContainerWritesNothingToDisk) {
  TempDir dir;
  const std::string path = dir / "m.alb";
  {
    TSoloFileSystem fs(path, storage::omCreate,
                       {.in_memory = true, .page_size = 600, .extent_page_count = 2});
    WriteWhole(fs, "a.dat", container_test::RandomData(5000, 8));
    EXPECT_EQ(ReadWhole(fs, "a.dat"), container_test::RandomData(5000, 8));
  }
  EXPECT_FALSE(base::FileExists(path));
  // A memory container made over an existing file starts from its content.
  { WriteWhole(*Make(path, storage::omCreate), "b.dat", {1, 2}); }
  // Although the mode is omCreate, b.dat has to be there: for a memory container the file on disk
  // is the starting content and is not emptied.
  TSoloFileSystem fs(path, storage::omCreate,
                     {.in_memory = true, .page_size = 600, .extent_page_count = 2});
  EXPECT_EQ(ReadWhole(fs, "b.dat"), (std::vector<uint8_t>{1, 2}));
  WriteWhole(fs, "c.dat", {3});
  // The disk file is opened by itself while the memory container is still alive, and the new file
  // must not have reached it.
  EXPECT_FALSE(Make(path, storage::omRead)->FileExists("c.dat"));
}

TEST(SoloFileSystem, DirectoriesListingAndRename) {
  TempDir dir;
  auto fs = Make(dir / "c.alb", storage::omCreate);
  EXPECT_TRUE(fs->ForceDirectories("a/b/c"));
  EXPECT_TRUE(fs->DirectoryExists("a/b"));
  WriteWhole(*fs, "a/b/x.dat", {1});
  WriteWhole(*fs, "a/b/y.dat", {2});
  storage::TSearchRec sr;
  std::vector<std::string> files;
  // With attribute 0 the search yields files only, so the subdirectory c is passed over. A result
  // of 0 means that sr holds a match.
  for (int32_t r = fs->FindFirst("a/b/*.*", 0, sr); r == 0; r = fs->FindNext(sr)) files.push_back(sr.Name);
  fs->FindClose(sr);
  EXPECT_EQ(files, (std::vector<std::string>{"x.dat", "y.dat"}));
  std::vector<std::string> all;
  for (int32_t r = fs->FindFirst("/a/b/*.*", storage::faDirectory, sr); r == 0; r = fs->FindNext(sr))
    all.push_back(sr.Name);
  fs->FindClose(sr);
  // faDirectory adds directories to the files: c, x.dat and y.dat make 3, with no entries for "."
  // or "..".
  EXPECT_EQ(all.size(), 3u);
  // Names match without regard to case, yet a rename that changes only the case must not be
  // refused as a clash of the file with itself.
  EXPECT_TRUE(fs->RenameFile("a/b/x.dat", "a/b/X.DAT"));
  EXPECT_FALSE(fs->RenameFile("a/b/X.DAT", "a/b/y.dat"));
  // The directories q and q/r do not exist yet; the rename creates them.
  EXPECT_TRUE(fs->RenameFile("a/b/y.dat", "q/r/y.dat"));
  EXPECT_TRUE(fs->FileExists("q/r/y.dat"));
  // A directory cannot move into its own subtree, which would cut that subtree off from the root.
  EXPECT_FALSE(fs->RenameFile("a", "a/b/c/a"));
  const int32_t h = fs->FileOpen("q/r/y.dat", storage::omRead);
  // The open handle on the file blocks its rename.
  EXPECT_FALSE(fs->RenameFile("q/r/y.dat", "z.dat"));
  fs->FileClose(h);
  fs.reset();
  auto again = Make(dir / "c.alb", storage::omReadWrite);
  EXPECT_EQ(ReadWhole(*again, "q/r/y.dat"), (std::vector<uint8_t>{2}));
  EXPECT_EQ(ReadWhole(*again, "a/b/x.dat"), (std::vector<uint8_t>{1}));
}

// Every storage failure reaches the caller once, at the container's public
// methods: its code in LastError, a false, negative or short result, and
// what was stored before intact. A damaged page map is no caller's code: it
// raises with its message.
TEST(SoloFileSystem, StorageFailuresReachTheCallerAsCodes) {
  constexpr int32_t kPage = 4096;
  // The bytes of file content one page carries. The expected result of a read that stops at page 1
  // is this number, because just page 0 was handed over.
  constexpr int32_t kData = kPage - storage::kPageHeaderSize;
  // Where photo.dat lies in the container, noted right after it was written so that faults can be
  // aimed at exact pages.
  struct Layout {
    std::vector<int32_t> photo_pages;
    int32_t photo_map = -1;
    // Pages follow the part header without gaps, so page 2 starts 8192 bytes after that header.
    int64_t Offset(int32_t page_no) const { return storage::kPartHeaderSize + int64_t(page_no) * kPage; }
  };
  enum Call { kRead, kOverwrite, kAppend, kGrow, kDirectories, kRename };
  struct Case {
    const char* label;
    // A stored page of photo.dat changed before the container opens
    // (nullptr: none), and the faults of the device after it opened.
    int32_t (*damaged_page)(const Layout&);
    void (*damage)(uint8_t* raw);
    void (*fault)(const Layout&, container_test::SpaceBudget&);
    Call call;
    int32_t code;
    // Holds any of the return types: a byte count, a negative code, or 0 for false.
    int64_t result;
    // The expected exception text, or nullptr when the call has to return normally.
    const char* raises;
  };
  const auto page_0 = [](const Layout& l) { return l.photo_pages[0]; };
  const auto page_1 = [](const Layout& l) { return l.photo_pages[1]; };
  const auto map_page = [](const Layout& l) { return l.photo_map; };
  // Flips one bit behind the page header, so the content no longer agrees with the stored
  // checksum.
  const auto data_bit = [](uint8_t* raw) { raw[storage::kPageHeaderSize + 77] ^= 0x01; };
  // Changes the encryption type in the page header and leaves the content as it was, so the
  // failure is one of decryption and not of the checksum.
  const auto cipher_2 = [](uint8_t* raw) { storage::page_header::SetEncryptionType(raw, 2); };
  // With no budget left, an operation that has to enlarge the container fails.
  const auto full = [](const Layout&, container_test::SpaceBudget& f) { f.left = 0; };
  // A device read that stops short within page 1 yields 0 bytes in all, while a damaged page 1
  // still yields page 0. The overwrite of a damaged page fails on its checksum, because changing
  // 100 bytes requires reading the rest of the page first.
  const Case cases[] = {
      {"short read", nullptr, nullptr,
       [](const Layout& l, container_test::SpaceBudget& f) {
         f.short_read_at = l.Offset(l.photo_pages[1]) + 100;
       },
       kRead, storage::errPageDataRead, 0, nullptr},
      {"bad checksum", page_1, data_bit, nullptr, kRead, storage::errPageChecksum, kData, nullptr},
      {"undecryptable page", page_1, cipher_2, nullptr, kRead, storage::errPageDecrypt, kData,
       nullptr},
      {"overwrite of a damaged page", page_0, data_bit, nullptr, kOverwrite,
       storage::errPageChecksum, 0, nullptr},
      {"write refused by the device", nullptr, nullptr,
       [](const Layout& l, container_test::SpaceBudget& f) {
         f.refused_write_at = l.Offset(l.photo_pages[0]) + 10;
       },
       kOverwrite, storage::errPageDataWrite, 0, nullptr},
      {"full disk on append", nullptr, nullptr, full, kAppend, storage::errNoSpace, 0, nullptr},
      {"full disk on set size", nullptr, nullptr, full, kGrow, storage::errNoSpace,
       storage::errNoSpace, nullptr},
      {"full disk on directories", nullptr, nullptr, full, kDirectories, storage::errNoSpace, 0,
       nullptr},
      {"full disk on rename", nullptr, nullptr, full, kRename, storage::errNoSpace, 0, nullptr},
      {"damaged page map", map_page, data_bit, nullptr, kRead, 0, 0,
       "TUserFilePageMapManager.GetMaps - Error on reading map page."},
  };
  // The first file ends 50 bytes short of a page boundary and the second fills five pages exactly.
  const auto keep = container_test::RandomData(3 * kData - 50, 31);
  const auto photo = container_test::RandomData(5 * kData, 32);
  std::string deep;
  // Builds d0\d1\...\d29. Thirty new directories are more than the free space in the container can
  // take, so it would have to grow.
  for (int i = 0; i < 30; ++i) deep += (i ? "\\d" : "d") + std::to_string(i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string path = dir / "c.alb";
    // The container's factory and the test share this object, so faults set later act on a
    // container that is already open.
    auto faults = std::make_shared<container_test::SpaceBudget>();
    // 2 to the power of 40 bytes amounts to no limit while the container is being built.
    faults->left = int64_t(1) << 40;
    const storage::TContainerOptions options{.page_size = kPage,
                                             .factory = container_test::BudgetFactory(faults)};
    Layout layout;
    {
      auto fs = std::make_unique<TSoloFileSystem>(path, storage::omCreate, options);
      WriteWhole(*fs, "keep.dat", keep);
      WriteWhole(*fs, "photo.dat", photo);
      const storage::FileRec rec = fs->Directory().Item(fs->Directory().FindItem("photo.dat"));
      layout.photo_pages = fs->FileMaps().GetMaps(rec)->data_pages;
      layout.photo_map = rec.FirstMapPageNo();
      if (c.damaged_page) {
        std::vector<uint8_t> raw(kPage);
        // Raw access goes around the page checks in both directions; a normal write would store a
        // matching checksum and undo the damage.
        fs->PageFile().ReadRaw(c.damaged_page(layout), raw.data(), 1);
        c.damage(raw.data());
        fs->PageFile().WriteRaw(c.damaged_page(layout), raw.data(), 1);
      }
    }
    {
      TSoloFileSystem fs(path, storage::omReadWrite, options);
      int out_of_space = 0;
      fs.OnOutOfSpace = [&](TSoloFileSystem&) { ++out_of_space; };
      // Faults are set after the open, so that they strike the tested call and not the reading of
      // the header or directory.
      if (c.fault) c.fault(layout, *faults);
      // The fill value makes it visible when a failing read stores bytes behind the count it
      // returns.
      std::vector<uint8_t> buffer(photo.size(), 0xEE);
      int64_t result = 0;
      try {
        if (c.call == kRead || c.call == kOverwrite || c.call == kGrow) {
          const int32_t h = fs.FileOpen("photo.dat", storage::omReadWrite);
          ASSERT_GE(h, 0);
          if (c.call == kRead) result = fs.FileRead(h, buffer.data(), int32_t(buffer.size()));
          if (c.call == kOverwrite) result = fs.FileWrite(h, keep.data(), 100);
          if (c.call == kGrow) result = fs.FileSetSize(h, 10 << 20);
        } else if (c.call == kAppend) {
          const int32_t h = fs.FileOpen("new.dat", storage::omCreate);
          ASSERT_GE(h, 0);
          result = fs.FileWrite(h, photo.data(), int32_t(photo.size()));
        } else if (c.call == kDirectories) {
          result = fs.ForceDirectories(deep);
        } else {
          result = fs.RenameFile("keep.dat", deep + "\\keep.dat");
        }
        // Reached only if the call did not throw, so no exception may have been expected; the
        // handler below checks the opposite case.
        EXPECT_EQ(c.raises, nullptr);
      } catch (const base::Exception& e) {
        ASSERT_NE(c.raises, nullptr) << e.what();
        EXPECT_STREQ(e.what(), c.raises);
      }
      // When the call throws, result keeps its initial 0, which is what the page map case expects.
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(fs.LastError(), c.code);
      // The handler is called once per failed operation, even if that operation needed many pages,
      // and stays silent for other errors.
      EXPECT_EQ(out_of_space, c.code == storage::errNoSpace ? 1 : 0);
      // A read hands over the verified pages before the failure, nothing after.
      if (c.call == kRead) {
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + result, photo.begin()));
        // Bytes behind the result may be untouched (0xEE) or cleared, but must not hold content
        // that failed its check.
        EXPECT_TRUE(std::all_of(buffer.begin() + result, buffer.end(), [](uint8_t b) { return b == 0 || b == 0xEE; }));
      }
    }
    *faults = container_test::SpaceBudget{.left = int64_t(1) << 40};
    TSoloFileSystem fs(path, storage::omReadWrite, options);
    // After the failed rename this also shows that keep.dat is still found under its old name.
    EXPECT_EQ(ReadWhole(fs, "keep.dat"), keep);
    // A page damaged on purpose stays damaged, so photo.dat is compared only where the fault came
    // from the device. There, a failed overwrite or resize must have left it whole.
    if (!c.damaged_page) {
      EXPECT_EQ(ReadWhole(fs, "photo.dat"), photo);
    }
  }
}

}  // namespace
