/*
 * Builds stand-alone slide shows, a player program with an encrypted album appended, and checks
 * the bytes, the file mode and what is left in the folder. SetUp makes an album of two pictures
 * and points db at it without opening it; WriteStandAloneShow takes that db, the player's bytes,
 * the destination and whether an existing file may be replaced. Failures arrive as exceptions,
 * which Error turns into text, and Others then shows whether a temporary file stayed behind. The
 * last test covers the dialog in which the album is chosen.
 */
#include "editor/slide_exe_builder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "editor/create_slide_exe.h"
#include "editor/shared/exe_mod.h"
#include "editor/tests/editor_fixture.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

using editor_test::EditorTest;
using editor_test::MakeAlbum;
using editor_test::PictureRow;
using editor_test::ReadAll;
using editor_test::WriteAll;

class SlideExeBuilderTest : public EditorTest {
 protected:
  void SetUp() override {
    MakeAlbum(Album(), "pw", {PictureRow{"a.jpg", "Sea"}, PictureRow{"b.jpg", ""}});
    db.SetDatabaseName("builder_album");
    db.SetDatabaseFileName(Album());
    db.SetPassword("pw");
  }
  std::string Album() const { return Folder() + "family.alb"; }
  // Not a real program: 2017 recognisable bytes, enough to find where the player ends and the
  // album begins.
  std::string Player() const { return std::string(2000, '\x7f') + "ELF of the player"; }
  // The names in the folder other than the album.
  std::vector<std::string> Others() const {
    // Comparing this list exactly catches a leftover file under whatever name.
    std::vector<std::string> out;
    for (const base::DirEntry& e : base::ListDirectory(dir.Path(), "*"))
      if (e.name != "family.alb") out.push_back(e.name);
    return out;
  }
  // Returns the message, or an empty text if nothing was thrown. Exceptions of other types pass
  // through and fail the test.
  std::string Error(const std::function<void()>& f) {
    try {
      f();
    } catch (const base::Exception& e) {
      return e.Message();
    }
    return "";
  }

  engine::TSoloDatabase db;
};

TEST_F(SlideExeBuilderTest, ShowIsThePlayerThenTheAlbumWithoutOptions) {
  const std::string show = Folder() + "show.exe";
  // The umask belongs to the whole process, so it is put back right after the write. 0755 without
  // the bits of 027 leaves 0750.
  const mode_t saved = ::umask(027);
  WriteStandAloneShow(db, Player(), show, false);
  ::umask(saved);
  const std::string bytes = ReadAll(show);
  ASSERT_GT(bytes.size(), Player().size() + 280);
  EXPECT_EQ(bytes.substr(0, Player().size()), Player());
  // The album follows the player directly, with no padding between them.
  EXPECT_EQ(bytes.substr(Player().size(), 8), "SOLOPART");
  // A show written this way carries no section of options.
  EXPECT_EQ(bytes.find(SectionStartMarker("XSL")), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(show.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u) << "0755 less the umask";
  EXPECT_EQ(Others(), (std::vector<std::string>{"show.exe"})) << "no temporary file is left";

  // The player's own way in: the program file opened read-only, encrypted.
  engine::TSoloDatabase opened;
  opened.SetDatabaseName("builder_show");
  opened.SetDatabaseFileName(show);
  opened.SetReadOnly(true);
  // Encryption can be seen before a password is set or the database is opened, so a player can ask
  // for the password first.
  EXPECT_TRUE(opened.Encrypted());
  opened.SetPassword("pw");
  opened.Open();
  engine::TSoloTable pictures;
  pictures.SetDatabaseName("builder_show");
  DefinePicturesTable(pictures);
  pictures.SetReadOnly(true);
  pictures.Open();
  // Both pictures from SetUp can be read out of the finished program file.
  EXPECT_EQ(pictures.RecordCount(), 2);
}

TEST_F(SlideExeBuilderTest, DestinationThatIsAnInputOrAFolderIsRefused) {
  const std::string dat = Folder() + "tarvel.dat", program = Folder() + "tarvel";
  WriteAll(dat, "program database");
  WriteAll(program, "the editor");
  WriteAll(Folder() + "old.exe", "an old show");
  ASSERT_TRUE(base::CreateDir(Folder() + "sub"));
  // Files that the show is made from or that the editor needs; none may become the destination.
  const std::vector<std::string> kept{Album(), dat, program};
  struct Case {
    std::string destination;
    // Paths are compared by the file they lead to, not by spelling: "sub/../family.alb" is the
    // album itself. "sub" was created so that this path resolves, and it also serves as the folder
    // case. An unrelated file is only reported as existing, which leaves the decision to the
    // caller.
    TDestinationVerdict verdict;
  } cases[] = {
      {Album(), TDestinationVerdict::Refused},
      {Folder() + "sub/../family.alb", TDestinationVerdict::Refused},
      {Folder() + "./tarvel.dat", TDestinationVerdict::Refused},
      {program, TDestinationVerdict::Refused},
      {Folder() + "sub", TDestinationVerdict::Refused},
      {Folder() + "old.exe", TDestinationVerdict::Exists},
      {Folder() + "new.exe", TDestinationVerdict::Free},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckShowDestination(c.destination, kept), c.verdict) << c.destination;
}

TEST_F(SlideExeBuilderTest, ExistingFileIsReplacedOnlyWhenAgreed) {
  const std::string show = Folder() + "show.exe";
  WriteAll(show, "an old show");
  // Without consent the call throws, and the old file must remain byte for byte.
  EXPECT_NE(Error([&] { WriteStandAloneShow(db, Player(), show, false); }), "");
  EXPECT_EQ(ReadAll(show), "an old show");
  EXPECT_EQ(Others(), (std::vector<std::string>{"show.exe"}));
  WriteStandAloneShow(db, Player(), show, true);
  EXPECT_EQ(ReadAll(show).substr(0, Player().size()), Player());
  EXPECT_EQ(Others(), (std::vector<std::string>{"show.exe"}));
}

TEST_F(SlideExeBuilderTest, FailureLeavesTheDestinationAndNoTemporaryFile) {
  const std::string show = Folder() + "show.exe";
  WriteAll(show, "an old show");
  // Replacing is allowed in both calls here, so it is the failure alone that must protect the old
  // show: once for an empty player, once for an album that can't be opened.
  EXPECT_EQ(Error([&] { WriteStandAloneShow(db, "", show, true); }), kNoPlayerMessage);
  db.SetDatabaseFileName(Folder() + "missing.alb");
  EXPECT_EQ(Error([&] { WriteStandAloneShow(db, Player(), show, true); }),
            "MakeSFX - Cannot open file " + Folder() + "missing.alb");
  EXPECT_EQ(ReadAll(show), "an old show");
  EXPECT_EQ(Others(), (std::vector<std::string>{"show.exe"}));
}

TEST_F(SlideExeBuilderTest, EachAlbumEntryKeepsItsOwnLocation) {
  ui::testing::TestApp();
  TCreateSlideExe_F dialog;
  dialog.AddAlbum("Family", "/albums/one.alb");
  dialog.AddAlbum("Family", "/albums/two.alb");
  // Item counts from zero, so this is the second entry; the list puts a space before the caption.
  EXPECT_EQ(dialog.Album_L->Item(1), " Family");
  dialog.Album_L->SetItemIndex(1);
  // Both entries read the same, so the location has to follow the index; a lookup by caption would
  // find one.alb.
  EXPECT_EQ(dialog.ChosenLocation(), "/albums/two.alb");
  dialog.Clear();
  // Clearing drops the selection with the entries, and no choice gives an empty location.
  EXPECT_EQ(dialog.ChosenLocation(), "");
}

}  // namespace
}  // namespace editor
