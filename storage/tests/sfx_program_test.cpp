/*
 * Joins a stub file and an album container with storage::MakeSFX and checks that the result still
 * opens as the same container. MakeAlbum stores kFiles and closes the album, MakeSFX writes stub
 * and album into one output, and ExpectAlbumInside opens that output through a registry and
 * compares its contents with kFiles. The parameterized test varies the stub length and the number
 * of source parts. The other two tests cover a repair attempt on a joined file and inputs that
 * must be refused with both sources left as they were.
 */
#include "storage/container/sfx_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "storage/container/container_signature.h"
#include "storage/files/pfs_manager.h"
#include "storage/files/solo_plain_file_system.h"
#include "storage/tests/container_contents.h"

namespace {

using container_test::Error;
using container_test::RandomData;
using container_test::ReadDisk;
using container_test::TContents;
using container_test::WriteDisk;
using test_support::TempDir;

const TContents kFiles = {{"pictures.dat", RandomData(20000, 1)},
                          {"pictures.bdf", RandomData(9000, 2)}};

// The container handle is local, so the album is closed by the time the path is returned and the
// call can be nested directly in a MakeSFX argument.
std::string MakeAlbum(const std::string& path, int64_t part_size = -1) {
  auto fs = container_test::OpenContainer(path, storage::omCreate, "", 4096, part_size);
  container_test::WriteAll(*fs, kFiles);
  return path;
}

// Opened read-only through the registry, as the player opens itself.
void ExpectAlbumInside(const std::string& program) {
  storage::TPFSManager registry;
  registry.SetContainerFactory(storage::SoloContainerFactory());
  // A variable is needed here because GetPFSHandle takes the flag by reference and can change it.
  bool read_only = true;
  auto* store = registry.GetPFSHandle(program, "", storage::fsmContainer, read_only, false,
                                      storage::TDatabaseFileMode::dfmNormal);
  // Inside a helper, ASSERT leaves only this function; the calling test goes on.
  ASSERT_NE(store, nullptr) << program;
  EXPECT_TRUE(store->ReadOnly());
  // The cast is unchecked and holds because the registry was given SoloContainerFactory above.
  auto& container = static_cast<storage::TSoloPlainFileSystem*>(store)->Container();
  container_test::ExpectContents(container, kFiles);
}

struct StubCase {
  // Becomes the suffix of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  size_t length;
  bool small_parts;  // the album comes from a small-part volume
};

class SfxProgram : public ::testing::TestWithParam<StubCase> {};

TEST_P(SfxProgram, OutputOpensAsTheAlbumBehindTheStub) {
  const StubCase& c = GetParam();
  TempDir dir;
  // A part size of 3 * 4096 + 280 = 12568 bytes cannot hold the 29000 bytes of kFiles, so this
  // album is spread over several parts.
  const std::string album = MakeAlbum(dir / "a.alb", c.small_parts ? 3 * 4096 + 280 : -1);
  std::string stub(c.length, 'x');
  const auto noise = RandomData(c.length, 5);
  std::copy(noise.begin(), noise.end(), stub.begin());
  // A decoy part signature without a container behind it.
  if (c.length >= 400) stub.replace(100, 8, storage::PartSignature());
  WriteDisk(dir / "stub", stub);
  const std::string program = dir / "show";
  storage::MakeSFX(album, dir / "stub", program);
  EXPECT_EQ(ReadDisk(program).substr(0, c.length), stub);
  struct stat st;
  ASSERT_EQ(stat(program.c_str(), &st), 0);
  // Whoever may read the output may also run it: shifting the read bits right by two gives the
  // execute bits, so 0644 must have become 0755 and 0640 must have become 0750.
  EXPECT_EQ(st.st_mode & 0111, (st.st_mode & 0444) >> 2);
  storage::TSoloHugeFile source(album, true, false, false, -1);
  ASSERT_TRUE(source.Open(false, false));
  storage::TSoloHugeFile inside(program, true, false, false, -1);
  ASSERT_TRUE(inside.Open(false, false));
  // The base offset must be the stub length, not 100, where the decoy signature sits.
  EXPECT_EQ(inside.BaseOffset(), int64_t(c.length));
  EXPECT_EQ(inside.GetSize(), source.GetSize());
  // Several source parts are merged into one, while the size compared above stays that of the
  // whole source.
  EXPECT_EQ(inside.PartCount(), 1);
  inside.Close();
  ExpectAlbumInside(program);
  // An options section appended later leaves the album readable.
  std::ofstream(program, std::ios::binary | std::ios::app) << std::string(4096, 'o');
  // The temporary stream is destroyed at the end of its statement, so the 4096 extra bytes are
  // written out before this second open.
  ExpectAlbumInside(program);
}

// For the 65533-byte stub the container begins three bytes before offset 65536, so its first four
// bytes lie on both sides of that boundary.
INSTANTIATE_TEST_SUITE_P(
    Stubs, SfxProgram,
    ::testing::Values(StubCase{"RandomWithDecoy", 5000, false},
                      // "SOLO" of the part header straddles the first scan block.
                      StubCase{"SignatureAcrossScanBlock", 65533, false},
                      StubCase{"LongerThanTheSourcePartSize", 20000, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SfxProgramRewrite, ContainerInsideAProgramIsNotRewritten) {
  TempDir dir;
  WriteDisk(dir / "stub", std::string(3000, 's'));
  storage::MakeSFX(MakeAlbum(dir / "a.alb"), dir / "stub", dir / "show");
  const std::string program = ReadDisk(dir / "show");
  auto fs = container_test::OpenContainer(dir / "show", storage::omReadWrite);
  std::string log;
  EXPECT_FALSE(fs->RepairFile(log, false));
  // rfind with position 0 can match at the start alone, so this tests a prefix and lets more log
  // text follow.
  EXPECT_EQ(log.rfind("Critical error occured. Original file restored.\r\n", 0), 0u) << log;
  container_test::ExpectContents(*fs, kFiles);
  // The container has to be closed before its file is read raw.
  fs.reset();
  const std::string after = ReadDisk(dir / "show");
  EXPECT_EQ(after.size(), program.size());
  EXPECT_EQ(after.substr(0, 3000), std::string(3000, 's'));
}

TEST(SfxProgramInputs, RefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const std::string album = MakeAlbum(dir / "a.alb", 3 * 4096 + 280);
  WriteDisk(dir / "stub", "stub");
  WriteDisk(dir / "plain", "no container here");
  const std::string before = ReadDisk(album);
  struct Case {
    std::string container, stub, output, message;
  };
  // The last three outputs would overwrite an input: the album itself, its second part a.alb1, and
  // the stub under another spelling. The "/./" makes the two stub paths differ as text though they
  // name one file.
  const std::vector<Case> cases = {
      {album, "", dir / "out", "MakeSFX - SFXStub file name is blank"},
      {album, dir / "none", dir / "out", "MakeSFX - Cannot open file " + (dir / "none")},
      {dir / "none.alb", dir / "stub", dir / "out",
       "MakeSFX - Cannot open file " + (dir / "none.alb")},
      {dir / "plain", dir / "stub", dir / "out", "MakeSFX - Cannot open file " + (dir / "plain")},
      {album, dir / "stub", album, "MakeSFX - Cannot open file " + album},
      {album, dir / "stub", dir / "a.alb1", "MakeSFX - Cannot open file " + (dir / "a.alb1")},
      {album, dir / "stub", dir.Path() + "/./stub",
       "MakeSFX - Cannot open file " + dir.Path() + "/./stub"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Error([&] { storage::MakeSFX(c.container, c.stub, c.output); }), c.message);
  }
  EXPECT_FALSE(base::FileExists(dir / "out"));
  EXPECT_EQ(ReadDisk(album), before);
  EXPECT_EQ(ReadDisk(dir / "stub"), "stub");
  // ReadDisk above covers just the first part file; reading the contents back also covers the
  // parts behind it.
  auto fs = container_test::OpenContainer(album, storage::omRead);
  container_test::ExpectContents(*fs, kFiles);
}

}  // namespace
