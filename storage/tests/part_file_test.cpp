/*
 * Exercises a byte stream that is stored across several part files, each naming the next one in
 * its header. The part size is set at creation and read back from the header when -1 is passed.
 * Most tests write through one object, then look at the raw part files or reopen them through
 * another object, so the stored form is checked as well as the stream. The numbers rest on 280
 * bytes of overhead per part: a part size of 380 holds 100 bytes of data.
 */
#include "storage/container/huge_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "storage/container/container_signature.h"
#include "storage/tests/container_fixture.h"

namespace {

using storage::TSoloHugeFile;
using test_support::TempDir;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file when
// the call returns. An existing file is replaced.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

// The next part's name starts 16 bytes into the header and is read up to its first zero byte, so
// an empty result marks the last part. header_at is where the header begins, for a part with other
// bytes in front.
std::string NextNameOf(const std::vector<uint8_t>& part, size_t header_at = 0) {
  return std::string(reinterpret_cast<const char*>(part.data() + header_at + 16));
}

// A one-part container whose stream starts with the container signature.
std::vector<uint8_t> MakeContainerBytes(const std::string& path, const std::string& payload) {
  // The part size is far above the payloads used here, which keeps everything in a single file.
  TSoloHugeFile file(path, false, true, false, 1 << 20);
  EXPECT_TRUE(file.Open(true, false));
  const std::string stream = storage::ContainerSignature() + payload;
  file.WriteBuffer(stream.data(), int32_t(stream.size()));
  file.Close();
  return ReadFile(path);
}

// The constructor itself throws, before any Open. 380 is the overhead of 280 bytes plus 100 bytes
// of data.
TEST(PartFile, PartSizeBelowTheMinimumIsRefused) {
  TempDir dir;
  try {
    TSoloHugeFile file(dir / "c", false, true, false, 379);
    FAIL() << "379 accepted";
  } catch (const base::Exception& e) {
    EXPECT_STREQ(e.what(), "File part size is too small. Minimal part size is 380");
  }
  EXPECT_NO_THROW(TSoloHugeFile(dir / "c", false, true, false, 380));
}

TEST(PartFile, GrowingAndShrinkingMovesDataAcrossNamedParts) {
  TempDir dir;
  const std::string name = dir / "c.alb";
  TSoloHugeFile file(name, false, true, false, 380);
  ASSERT_TRUE(file.Open(true, false));
  const auto data = container_test::RandomData(250, 1);
  // 250 bytes spread as 100 + 100 + 50, so the files measure 380, 380 and 280 + 50 = 330 bytes.
  file.WriteBuffer(data.data(), 250);
  EXPECT_EQ(file.GetSize(), 250);
  EXPECT_EQ(base::FileSize(name), 380);
  EXPECT_EQ(base::FileSize(name + "1"), 380);
  EXPECT_EQ(base::FileSize(name + "2"), 330);
  EXPECT_EQ(NextNameOf(ReadFile(name)), "c.alb1");
  EXPECT_EQ(NextNameOf(ReadFile(name + "1")), "c.alb2");
  EXPECT_EQ(NextNameOf(ReadFile(name + "2")), "");
  file.Close();

  TSoloHugeFile again(name, false, true, false, -1);
  ASSERT_TRUE(again.Open(false, false));
  EXPECT_EQ(again.PartSize(), 380);
  std::vector<uint8_t> back(250);
  again.ReadBuffer(back.data(), 250);
  EXPECT_EQ(back, data);
  // 50 bytes fit in the first part, so the other two files go and its next name is cleared. The
  // position, at 250 after the read, is pulled back to the new end.
  again.SetSize(50);
  EXPECT_EQ(again.GetPosition(), 50);
  EXPECT_FALSE(base::FileExists(name + "1"));
  EXPECT_FALSE(base::FileExists(name + "2"));
  EXPECT_EQ(base::FileSize(name), 330);
  EXPECT_EQ(NextNameOf(ReadFile(name)), "");
}

// Positional reads give the bytes of Seek and Read, across part boundaries
// and at the end, without moving the stream's position.
TEST(PartFile, PositionalReadsMatchSeekAndReadAcrossParts) {
  TempDir dir;
  for (const bool in_memory : {false, true}) {
    TSoloHugeFile file(dir / (in_memory ? "m.alb" : "c.alb"), false, true, in_memory, 380);
    ASSERT_TRUE(file.Open(true, false));
    const auto data = container_test::RandomData(250, 3);
    file.WriteBuffer(data.data(), 250);
    EXPECT_EQ(file.ConcurrentReads(), !in_memory);
    // With parts of 100 bytes, {95, 10} and {199, 2} cross a boundary and {100, 100} is exactly
    // the second part. {240, 30} gets only 10 bytes, and the last two start at and behind the end.
    const struct { int64_t at; int32_t count; } cases[] = {
        {0, 250}, {0, 100}, {95, 10}, {100, 100}, {199, 2}, {240, 30}, {250, 5}, {300, 5}};
    for (const auto& c : cases) {
      std::vector<uint8_t> positional(size_t(c.count), 0), plain(size_t(c.count), 0);
      // A position unrelated to the cases, so that a ReadAt that moves it is noticed.
      file.Seek(17, base::TSeekOrigin::soBeginning);
      const int32_t got = file.ReadAt(c.at, positional.data(), c.count);
      EXPECT_EQ(file.GetPosition(), 17);
      file.Seek(c.at, base::TSeekOrigin::soBeginning);
      // Read throws when the position is past the end, whereas ReadAt returns 0, so for the case
      // at 300 the expected count is given directly.
      const int32_t expected = c.at > 250 ? 0 : file.Read(plain.data(), c.count);
      EXPECT_EQ(got, expected) << c.at << "+" << c.count;
      // Both buffers start as zeros, so after a short read the untouched tails match as well.
      EXPECT_EQ(positional, plain) << c.at << "+" << c.count;
    }
  }
}

TEST(PartFile, NewPartNamesSkipFilesThatExist) {
  TempDir dir;
  const std::string name = dir / "c";
  WriteFile(name + "1", {1, 2, 3});
  TSoloHugeFile file(name, false, true, false, 380);
  ASSERT_TRUE(file.Open(true, false));
  // 250 bytes need three parts. With c1 taken by a foreign file, the chain becomes c, c2, c3.
  file.SetSize(250);
  EXPECT_EQ(NextNameOf(ReadFile(name)), "c2");
  EXPECT_EQ(NextNameOf(ReadFile(name + "2")), "c3");
  EXPECT_EQ(ReadFile(name + "1"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(PartFile, SeekRules) {
  TempDir dir;
  TSoloHugeFile file(dir / "c", false, true, false, 1000);
  ASSERT_TRUE(file.Open(true, false));
  EXPECT_THROW(file.Seek(-1, base::TSeekOrigin::soBeginning), base::Exception);
  // Seeking past the end is allowed, and a write there extends the stream: one byte at position 10
  // gives a size of 11.
  file.Seek(10, base::TSeekOrigin::soBeginning);
  const uint8_t byte = 7;
  EXPECT_EQ(file.Write(&byte, 1), 1);
  EXPECT_EQ(file.GetSize(), 11);
  file.SetSize(11);
  EXPECT_EQ(file.GetPosition(), 11);
  // The seek past the end succeeds again; it is the read from there that throws.
  file.Seek(12, base::TSeekOrigin::soBeginning);
  uint8_t out;
  EXPECT_THROW(file.Read(&out, 1), base::Exception);
}

// Every stub length finds the container, including those that put "SOLO"
// across the boundary of the 65,535-byte scan blocks; a decoy part
// signature in the stub is passed over.
TEST(PartFile, BaseScanFindsTheContainerBehindAnyStub) {
  TempDir dir;
  const auto container = MakeContainerBytes(dir / "plain", "payload");
  // Behind 65,532 bytes, three letters of "SOLO" fall into the first block and one into the
  // second; 65,531 and 65,535 are the nearest lengths that keep it whole. The last two lengths
  // split it at the next boundary, 131,070.
  for (size_t stub_length : {0u, 1u, 300u, 65531u, 65532u, 65533u, 65534u, 65535u, 65536u,
                             131067u, 131069u}) {
    std::vector<uint8_t> bytes(stub_length, 'x');
    // The decoy has only filler behind it, so the scan may not settle for the first part signature
    // it meets.
    if (stub_length >= 400) std::memcpy(bytes.data() + 100, storage::PartSignature().data(), 8);
    bytes.insert(bytes.end(), container.begin(), container.end());
    const std::string path = dir / ("sfx" + std::to_string(stub_length));
    WriteFile(path, bytes);
    TSoloHugeFile file(path, true, false, false, -1);
    ASSERT_TRUE(file.Open(false, false)) << stub_length;
    EXPECT_EQ(file.BaseOffset(), int64_t(stub_length));
    // 8 bytes of signature and 7 of payload; the stub is not counted in the stream's size.
    EXPECT_EQ(file.GetSize(), 15) << stub_length;
    char head[15];
    file.ReadBuffer(head, 15);
    EXPECT_EQ(std::string(head, 15), storage::ContainerSignature() + "payload");
  }
}

// Base bytes that fill the whole part size leave no room for data.
TEST(PartFile, BaseBeyondThePartSizeIsRefused) {
  // 800 bytes in front plus 280 of overhead already exceed the part size of 1000. Open has to fail
  // even with its second argument true, which elsewhere lets a container with a broken chain open.
  TempDir dir;
  std::vector<uint8_t> bytes(800, 'x');
  {
    TSoloHugeFile file(dir / "plain", false, true, false, 1000);
    ASSERT_TRUE(file.Open(true, false));
    file.WriteBuffer(storage::ContainerSignature().data(), 8);
  }
  const auto container = ReadFile(dir / "plain");
  bytes.insert(bytes.end(), container.begin(), container.end());
  WriteFile(dir / "sfx", bytes);
  TSoloHugeFile file(dir / "sfx", true, false, false, -1);
  EXPECT_FALSE(file.Open(false, true));
}

// Builds a copy of a part with another name in the 261-byte field at offset 16. Without
// termination the field is filled with 'a' to its end, so no zero byte stops a reader inside it.
// Longer names are cut to the field.
std::vector<uint8_t> PartWithNextName(const std::vector<uint8_t>& full_part, const std::string& next,
                                      bool terminated) {
  std::vector<uint8_t> part = full_part;
  std::memset(part.data() + 16, terminated ? 0 : 'a', 261);
  std::memcpy(part.data() + 16, next.data(), std::min<size_t>(next.size(), 261));
  return part;
}

// A crafted next-part name never reaches a file outside the container's
// chain: opening stops at part 0, deleting and renaming leave the target
// alone.
TEST(PartFile, HostileNextPartNamesTouchNothingOutsideTheChain) {
  TempDir outer;
  const std::string folder = outer / "album";
  ASSERT_TRUE(base::CreateDir(folder));
  const std::string container = folder + "/c.alb";
  std::vector<uint8_t> full;
  {
    TSoloHugeFile file(container, false, true, false, 1000);
    ASSERT_TRUE(file.Open(true, false));
    // 720 bytes of data and 280 of overhead fill the part to exactly 1000, so it looks like one
    // that others follow.
    std::vector<uint8_t> data(720, 9);
    std::memcpy(data.data(), storage::ContainerSignature().data(), 8);
    file.WriteBuffer(data.data(), int32_t(data.size()));
    file.Close();
    full = ReadFile(container);
    ASSERT_EQ(full.size(), 1000u);
  }
  struct Case {
    std::string next;
    bool terminated;
  };
  // Covers relative and absolute paths, a name without an end, the container's own name, which
  // would form a loop, and a neighbouring file. The last one begins like a proper part name, so
  // comparing the beginning is not enough.
  const std::vector<Case> cases = {{"../victim", true}, {outer / "victim", true}, {"..", true},
                                   {std::string(261, 'a'), false}, {"c.alb", true},
                                   {"victim", true}, {"c.alb1/../../victim", true}};
  for (const Case& c : cases) {
    WriteFile(outer / "victim", {1, 2, 3});
    WriteFile(folder + "/victim", {4, 5, 6});
    // Written anew in each round, because the round before ended by deleting it.
    WriteFile(container, PartWithNextName(full, c.next, c.terminated));
    {
      TSoloHugeFile file(container, false, false, false, -1);
      // The strict open fails on the broken chain; the open below, with true as second argument,
      // keeps part 0 and its 720 bytes.
      EXPECT_FALSE(file.Open(false, false)) << c.next;
    }
    {
      TSoloHugeFile file(container, false, false, false, -1);
      ASSERT_TRUE(file.Open(false, true)) << c.next;
      EXPECT_EQ(file.PartCount(), 1);
      EXPECT_EQ(file.GetSize(), 720);
    }
    {
      TSoloHugeFile file(container, false, false, false, -1);
      // The rename may succeed or be refused; the rule is only that a reported success leaves the
      // file under its new name.
      EXPECT_TRUE(file.RenameFile(folder + "/d.alb") == false || base::FileExists(folder + "/d.alb"));
      // Moves the container back after a successful rename, so that the delete below finds it
      // under its own name.
      if (base::FileExists(folder + "/d.alb")) base::RenameFileNoReplace(folder + "/d.alb", container);
    }
    {
      TSoloHugeFile file(container, false, false, false, -1);
      file.DeleteFile();
    }
    EXPECT_EQ(ReadFile(outer / "victim"), (std::vector<uint8_t>{1, 2, 3})) << c.next;
    EXPECT_EQ(ReadFile(folder + "/victim"), (std::vector<uint8_t>{4, 5, 6})) << c.next;
    EXPECT_FALSE(base::FileExists(container));
  }
}

// DeleteFile looks at the content first: without a part header it returns false and leaves the
// file in place.
TEST(PartFile, DeleteKeepsAFileThatIsNoPart) {
  TempDir dir;
  WriteFile(dir / "notes.txt", {'h', 'i'});
  TSoloHugeFile file(dir / "notes.txt", false, true, false, -1);
  EXPECT_FALSE(file.DeleteFile());
  EXPECT_TRUE(base::FileExists(dir / "notes.txt"));
}

TEST(PartFile, RenameFollowsTheWholeChain) {
  TempDir dir;
  {
    TSoloHugeFile file(dir / "a.alb", false, true, false, 380);
    ASSERT_TRUE(file.Open(true, false));
    file.SetSize(250);
  }
  TSoloHugeFile file(dir / "a.alb", false, true, false, -1);
  // Works on an object that was not opened. Renaming the files alone would leave the old names in
  // the headers, so the next names are rewritten too.
  ASSERT_TRUE(file.RenameFile(dir / "b.alb"));
  EXPECT_FALSE(base::FileExists(dir / "a.alb"));
  EXPECT_EQ(NextNameOf(ReadFile(dir / "b.alb")), "b.alb1");
  EXPECT_EQ(NextNameOf(ReadFile(dir / "b.alb1")), "b.alb2");
  TSoloHugeFile renamed(dir / "b.alb", false, true, false, -1);
  ASSERT_TRUE(renamed.Open(false, false));
  EXPECT_EQ(renamed.GetSize(), 250);
  renamed.Close();
  EXPECT_TRUE(renamed.DeleteFile());
  // An empty directory shows that the delete followed all three parts and that the rename left no
  // old file behind.
  EXPECT_TRUE(base::ListDirectory(dir.Path()).empty());
}

TEST(PartFile, MemoryContainerKeepsItsPartsAcrossClose) {
  TempDir dir;
  TSoloHugeFile file(dir / "m", false, true, true, 380);
  ASSERT_TRUE(file.Open(true, false));
  const auto data = container_test::RandomData(300, 2);
  file.WriteBuffer(data.data(), 300);
  file.Close();
  EXPECT_FALSE(base::FileExists(dir / "m"));
  // The same object is opened again as an existing container, since its parts live in memory and
  // no file was written.
  ASSERT_TRUE(file.Open(false, false));
  EXPECT_EQ(file.GetSize(), 300);
  std::vector<uint8_t> back(300);
  file.ReadBuffer(back.data(), 300);
  EXPECT_EQ(back, data);
}

}  // namespace
