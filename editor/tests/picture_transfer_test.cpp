/*
 * Moves pictures between files, folders and albums with a real transfer job and checks the outcome
 * by reading the album, the cache table and the directories back. A typical test fills a
 * TTransferRequest, often through FilesToAlbum, passes it to job.Run and compares the returned
 * counts with what Rows, Names or the file system show. The job talks back through callbacks; the
 * one for duplicates logs its text in questions and answers with add_duplicates, so a test sets
 * that flag before the run. The last two tests form a pair: one starts this same program as a
 * child that runs the other, and kills it during the transfer.
 */
#include "editor/picture_transfer.h"

#include <QImage>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "editor/picture_formats.h"
#include "editor/shared/general_procedures.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/picture_fixture.h"
#include "platform/base/format.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/ui/tests/test_application.h"
#include "testing/processes.h"

extern char** environ;

namespace editor {
namespace {

using editor_test::EditorTest;
using editor_test::SolidPicture;
using editor_test::MakeAlbum;
using editor_test::ScriptedPrompts;

// No format is passed, so Qt detects it from the bytes, and one helper serves both stored pictures
// and bitmap thumbnails. Undecodable bytes give a null image, which ExpectColour reports.
QImage Decode(const std::string& bytes) {
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Channels within the tolerance of a JPEG round trip.
void ExpectColour(const QImage& image, QRgb colour) {
  // A fatal assertion leaves only this helper, so the caller goes on; here it keeps pixel() from
  // being asked of a null image.
  ASSERT_FALSE(image.isNull());
  const QRgb got = image.pixel(image.width() / 2, image.height() / 2);
  EXPECT_NEAR(qRed(got), qRed(colour), 8);
  EXPECT_NEAR(qGreen(got), qGreen(colour), 8);
  EXPECT_NEAR(qBlue(got), qBlue(colour), 8);
}

// An album record copied out as text, so that tests can compare it after the slot is closed. A
// null field and an empty one look the same here.
struct Row {
  std::string category, file, caption, size, thumbsize, picture, thumb;
  int crc = 0;
};

class TransferTest : public EditorTest {
 protected:
  // The job's duplicate callback is installed here once for all tests; it captures the fixture, so
  // it must not outlive it.
  TransferTest() {
    ui::testing::TestApp();
    RegisterPictureFormats();
    db.DatabaseThumbsCheck();
    EXPECT_TRUE(db.OpenTables());
    base::ForceDirectories(Src());
    base::ForceDirectories(Dest());
    // The flag is read when the question is asked, so a test can change the answer between two
    // runs. True adds the picture, false skips it.
    job.OnDuplicate = [this](const TDuplicateQuestion& q) {
      questions.push_back(q.ExistingImageText + " | " + q.NewImageText);
      return add_duplicates;
    };
  }
  // Format settings are shared by the whole process, so a separator changed in a test would
  // otherwise leak into the next one.
  ~TransferTest() override { base::SetFormatSettings(saved_format_); }

  // Src ends in a slash and Dest does not: write Src() + name but Dest() + "/" + name.
  std::string Src() const { return Folder() + "src/"; }
  std::string Dest() const { return Folder() + "dest"; }
  std::string Album() const { return Folder() + "album.alb"; }

  // Creates the album only if it is absent, so repeated calls add to the same one. The entries
  // carry no category, and the flags keep their defaults for the caller to change. An empty list
  // still gives a request with a valid destination.
  TTransferRequest FilesToAlbum(const std::vector<std::string>& names) {
    if (!base::FileExists(Album())) MakeAlbum(Album(), "", {});
    TTransferRequest r;
    for (const std::string& n : names) r.Entries.push_back({"", Src() + n});
    r.DestinationLocation = Album();
    return r;
  }

  // Reads the album through slot 1 in table order and closes the slot again, so the rows show what
  // was stored and not what the job remembers.
  std::vector<Row> Rows(const std::string& album) {
    std::vector<Row> rows;
    EXPECT_TRUE(album_slots.AlbumOpen(album));
    engine::TSoloTable& t = album_slots.Slot1.ThumbTable;
    auto text = [&](const char* f) {
      const base::Variant v = t.FieldValues(f);
      return v.IsNull() ? std::string() : v.AsString();
    };
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back({text("CATEGORY"), text("FILENAME"), text("CAPTION"), text("FILESIZE"),
                      text("THUMBSIZE"), text("PICTURE"), text("THUMB"), t.FieldByName("CRC").AsInteger()});
    album_slots.Slot1.Close();
    return rows;
  }
  // Joins category and file with a bar; a picture without a category gives "|c0.png". Being a set,
  // it ignores row order and folds equal pairs into one, so it can't reveal a name stored twice in
  // one category.
  std::set<std::string> Names(const std::string& album) {
    std::set<std::string> names;
    for (const Row& r : Rows(album)) names.insert(r.category + "|" + r.file);
    return names;
  }

  // Members are built in the order declared: album_slots takes prompts, and job takes album_slots
  // and db, so those must stay above job.
  ScriptedPrompts prompts;
  TAlbumSlots album_slots{prompts};
  TProgramDatabase db{Folder()};
  TPictureTransfer job{album_slots, db};
  std::vector<std::string> questions;
  bool add_duplicates = false;
  base::TFormatSettings saved_format_ = base::FormatSettings();
};

// Runs the same transfer with a dot and a comma as decimal separator, since the FILESIZE text
// follows the format settings while the rest of the row must not change.
TEST_F(TransferTest, FilesToAlbumStoreTheRewrittenPictureWithItsChecksumSizeAndThumbnail) {
  struct Case {
    char separator;
  };
  for (const Case c : {Case{'.'}, Case{','}}) {
    SCOPED_TRACE(std::string(1, c.separator));
    base::TFormatSettings fs = saved_format_;
    fs.DecimalSeparator = c.separator;
    base::SetFormatSettings(fs);
    // The second round needs an empty album; with the first round's rows left in, the names would
    // be taken and the row count would be six.
    base::DeleteFile(Album());
    // Names that a list text split by its delimiters would have mangled.
    const std::vector<std::pair<std::string, QRgb>> files = {
        {"Bob's.png", qRgb(255, 0, 0)}, {"a;b.jpg", qRgb(0, 255, 0)}, {" lead.bmp", qRgb(0, 0, 255)}};
    for (const auto& [name, colour] : files) SolidPicture(Src() + name, colour);
    const TTransferResult result = job.Run(FilesToAlbum({"Bob's.png", "a;b.jpg", " lead.bmp"}));
    EXPECT_TRUE(result.Failures.empty());
    EXPECT_EQ(result.Copied, 3);
    const std::vector<Row> rows = Rows(Album());
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& [name, colour] : files) {
      SCOPED_TRACE(name);
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.file == name; });
      ASSERT_NE(row, rows.end());
      // Each extension here is four characters long. The caption is trimmed but the file name is
      // not: " lead.bmp" keeps its space in FILENAME and gets the caption "lead".
      EXPECT_EQ(row->caption, base::Trim(name.substr(0, name.size() - 4)));
      char size[32];
      // The size is that of the source file in thousands of bytes, not of the stored picture: 1500
      // bytes read "1.50", or "1,50" in the comma round.
      std::snprintf(size, sizeof size, "%.2f", static_cast<double>(base::FileSize(Src() + name)) / 1000);
      std::string expected = size;
      std::replace(expected.begin(), expected.end(), '.', c.separator);
      EXPECT_EQ(row->size, expected);
      // The stored bytes are our writer's, not the file's, and carry the checksum.
      EXPECT_EQ(row->crc, StringCRC16(row->picture));
      ExpectColour(Decode(row->picture), colour);
      const QImage thumb = Decode(row->thumb);
      // "BM" is the signature of a bitmap file: thumbnails are stored as BMP whatever format the
      // picture has.
      EXPECT_EQ(row->thumb.substr(0, 2), "BM");
      EXPECT_EQ(thumb.width(), 80);
      EXPECT_EQ(thumb.height(), 80);
      ExpectColour(thumb, colour);
      EXPECT_EQ(row->thumbsize, "80x80");
    }
  }
}

TEST_F(TransferTest, DuplicateQuestionAddsOrSkipsAndKeepsTheSourceOnSkip) {
  SolidPicture(Src() + "one.png", qRgb(10, 200, 30));
  ASSERT_EQ(job.Run(FilesToAlbum({"one.png"})).Copied, 1);
  std::ifstream in(Src() + "one.png", std::ios::binary);
  // A byte-for-byte copy under another name, so a question about it can only come from the
  // content.
  std::ofstream(Src() + "twin.png", std::ios::binary) << in.rdbuf();
  struct Case {
    bool check, add;
    int copied, skipped, questions;
  };
  // Asked and refused skips the picture, unchecked copies it without a question, asked and
  // accepted copies it. The order matters to the album, which holds 1, 1 and 2 rows before the
  // three cases.
  for (const Case c : {Case{true, false, 0, 1, 1}, Case{false, false, 1, 0, 0}, Case{true, true, 1, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << c.check << c.add);
    questions.clear();
    add_duplicates = c.add;
    TTransferRequest r = FilesToAlbum({"twin.png"});
    r.DuplicateCheck = c.check;
    r.DeleteSource = true;
    // The first picture was stored without a category, so the question also shows that the
    // duplicate search looks beyond the destination category.
    r.DestinationCategory = "Other";
    const size_t before = Rows(Album()).size();
    const TTransferResult result = job.Run(r);
    EXPECT_EQ(result.Copied, c.copied);
    EXPECT_EQ(result.Skipped, c.skipped);
    EXPECT_EQ(Rows(Album()).size(), before + c.copied);
    // With DeleteSource on, the source may vanish only if its picture was copied; a skipped one
    // must stay.
    EXPECT_EQ(base::FileExists(Src() + "twin.png"), c.copied == 0);
    ASSERT_EQ(questions.size(), static_cast<size_t>(c.questions));
    if (c.questions) {
      EXPECT_EQ(questions[0], "Existing Image : one.png | New Image : twin.png");
    }
    std::ifstream again(Src() + "one.png", std::ios::binary);
    // A case that copied has deleted twin.png, so it is made anew for the next. The temporary
    // stream closes at the end of the statement, which puts the bytes on disk before the job reads
    // them.
    std::ofstream(Src() + "twin.png", std::ios::binary) << again.rdbuf();
  }
}

TEST_F(TransferTest, TakenNamesBecomeTheFirstFreeNumberWithTheExtensionAsWritten) {
  SolidPicture(Src() + "Beach.jpg", qRgb(1, 2, 250));
  SolidPicture(Src() + "Beach.JPG", qRgb(250, 2, 1));
  // Folder: Beach.jpg and 1.jpg are taken.
  SolidPicture(Dest() + "/Beach.jpg", qRgb(0, 0, 0));
  SolidPicture(Dest() + "/1.jpg", qRgb(0, 0, 0));
  // Beach.jpg finds its own name and 1.jpg taken and becomes 2.jpg. Beach.JPG differs in case from
  // the files there and keeps its name. DeleteSource stays off, as the album part below reads the
  // same sources again.
  TTransferRequest to_folder = FilesToAlbum({"Beach.jpg", "Beach.JPG"});
  to_folder.DestinationType = kItemFolder;
  to_folder.DestinationLocation = Dest();
  EXPECT_EQ(job.Run(to_folder).Copied, 2);
  EXPECT_TRUE(base::FileExists(Dest() + "/2.jpg"));
  EXPECT_TRUE(base::FileExists(Dest() + "/Beach.JPG")) << "Linux names keep their case";
  // Album: names compare without regard to case.
  TTransferRequest to_album = FilesToAlbum({"Beach.jpg", "Beach.JPG", "Beach.jpg"});
  to_album.DestinationCategory = "Sea";
  EXPECT_EQ(job.Run(to_album).Copied, 3);
  // Beach.jpg goes in first. Beach.JPG then clashes with it and becomes 1.JPG, and the second
  // Beach.jpg finds 1.JPG in its way and becomes 2.jpg. Each keeps the case of its own extension.
  EXPECT_EQ(Names(Album()), (std::set<std::string>{"Sea|Beach.jpg", "Sea|1.JPG", "Sea|2.jpg"}));
}

TEST_F(TransferTest, AttachedFolderPictureTakesItsCachedCaptionAndLeavesThroughTheCache) {
  const std::string path = Folder() + "att/Sea/b's.png";
  base::ForceDirectories(Folder() + "att/Sea");
  SolidPicture(path, qRgb(3, 30, 90));
  // The cache row is found by the full path. Its caption differs from the "b's" that the file name
  // would give, so the check at the end can tell the two apart.
  AppendRow(db.Thumbstable, {{"FILENAME", path}, {"CAPTION", "Cached"}, {"NOTES", "seen"}});
  std::vector<std::string> deleted;
  // For an attached folder the job hands the deletion to this callback. The lambda only records
  // the path, which is enough to prove that the call was made once and for the right file.
  job.DeleteFolderPicture = [&](const std::string& p) { deleted.push_back(p); };
  TTransferRequest r = FilesToAlbum({});
  r.Source = TTransferSource::AttachedFolder;
  r.SourceLocation = Folder() + "att";
  // The category of an entry is the folder below SourceLocation: "att", "Sea" and "b's.png" join
  // to the path above.
  r.Entries = {{"Sea", "b's.png"}};
  r.DeleteSource = true;
  EXPECT_EQ(job.Run(r).Copied, 1);
  EXPECT_EQ(deleted, std::vector<std::string>{path});
  const std::vector<Row> rows = Rows(Album());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].file, "b's.png");
  EXPECT_EQ(rows[0].caption, "Cached");
}

TEST_F(TransferTest, AlbumIntoItselfAsksNothingAndMovesEachPictureOnce) {
  SolidPicture(Src() + "p.png", qRgb(200, 0, 200));
  SolidPicture(Src() + "q.png", qRgb(0, 200, 200));
  TTransferRequest fill = FilesToAlbum({"p.png", "q.png"});
  fill.DestinationCategory = "Home";
  ASSERT_EQ(job.Run(fill).Copied, 2);
  TTransferRequest r;
  r.Source = TTransferSource::Album;
  r.SourceLocation = r.DestinationLocation = Album();
  r.Entries = {{"Home", "p.png"}, {"Home", "q.png"}};
  // Each picture would match its own row, so a transfer within one album must not ask even with
  // the check on.
  r.DuplicateCheck = true;
  r.DeleteSource = true;
  r.DestinationCategory = "Home";
  EXPECT_EQ(job.Run(r).Copied, 2);
  // The old row still holds its name while the copy is stored: p.png becomes 1.png, then q.png
  // finds both q.png and 1.png taken and becomes 2.png. The old rows are deleted, which leaves
  // two.
  EXPECT_EQ(Names(Album()), (std::set<std::string>{"Home|1.png", "Home|2.png"}));
  r.Entries = {{"Home", "1.png"}};
  r.DestinationCategory = "None";  // a category of that name, not "no category"
  EXPECT_EQ(job.Run(r).Copied, 1);
  // Names need to be unique only within a category, so 1.png keeps its name on the way from "Home"
  // to "None".
  EXPECT_EQ(Names(Album()), (std::set<std::string>{"Home|2.png", "None|1.png"}));
  EXPECT_TRUE(questions.empty());
  const std::vector<Row> rows = Rows(Album());
  for (const Row& row : rows) EXPECT_EQ(row.crc, StringCRC16(row.picture)) << "stored values travel";
}

TEST_F(TransferTest, AlbumNamesReachAFolderOnlyAsOneSafeComponent) {
  SolidPicture(Src() + "x.png", qRgb(9, 9, 9));
  SolidPicture(Src() + "y.png", qRgb(9, 9, 90));
  SolidPicture(Src() + "z.png", qRgb(9, 90, 9));
  ASSERT_EQ(job.Run(FilesToAlbum({"x.png", "y.png", "z.png"})).Copied, 3);
  // File names in Src can't hold a slash, so the pictures go in under plain names and their rows
  // are renamed in the table.
  const std::vector<std::pair<std::string, std::string>> hostile = {
      {"x.png", "../../evil.png"}, {"y.png", "a\\..\\b.png"}, {"z.png", "sub/../.."}};
  ASSERT_TRUE(album_slots.AlbumOpen(Album()));
  for (const auto& [from, to] : hostile) {
    ASSERT_TRUE(album_slots.Slot1.ThumbTable.Locate("FILENAME", from, 0));
    album_slots.Slot1.ThumbTable.Edit();
    album_slots.Slot1.ThumbTable.SetFieldValues("FILENAME", to);
    album_slots.Slot1.ThumbTable.Post();
  }
  TTransferRequest r;
  r.Source = TTransferSource::Album;
  r.SourceLocation = Album();
  for (const auto& [from, to] : hostile) r.Entries.push_back({"", to});
  r.DestinationType = kItemFolder;
  r.DestinationLocation = Dest();
  const TTransferResult result = job.Run(r);
  // ".." has no extension to write the picture in: reported, nothing written.
  EXPECT_EQ(result.Copied, 2);
  ASSERT_EQ(result.Failures.size(), 1u);
  std::vector<std::string> written;
  for (const base::DirEntry& e : base::ListDirectory(Dest())) written.push_back(e.name);
  // Only the part after the last slash or backslash is used: "../../evil.png" gives evil.png and
  // "a\..\b.png" gives b.png, while "sub/../.." leaves just "..".
  EXPECT_EQ(written, (std::vector<std::string>{"b.png", "evil.png"}));
  // From Dest, one ".." leads to Folder() and two lead to its parent; both are checked, as a path
  // that was followed only in part would end in the nearer one.
  EXPECT_FALSE(base::FileExists(Folder() + "../evil.png"));
  EXPECT_FALSE(base::FileExists(Folder() + "evil.png"));
}

TEST(PictureExtension, OnlyADotAndOneToEightLettersOrDigitsPass) {
  // The limits are shown from both sides: ".tiff1234" has eight characters and passes,
  // ".tiff12345" has nine and gives an empty text. Case is kept, and a name that is all extension
  // passes. The literal with the accented letter is split because the f after it would be read as
  // part of the hex escape.
  const std::pair<const char*, const char*> cases[] = {
      {"a.jpg", ".jpg"},  {"b.JPEG", ".JPEG"},     {"../x.png", ".png"}, {"c.tiff1234", ".tiff1234"}, {"c.tiff12345", ""},
      {"d.", ""},         {"e", ""},               {"f.p-g", ""},       {"g.png/h", ""},
      {"h.p\\g", ""},    {"i.ti\xc3\xa9" "f", ""}, {".bashrc", ".bashrc"}};
  for (const auto& [name, ext] : cases) EXPECT_EQ(PictureExtension(name), ext) << name;
}

TEST_F(TransferTest, CancelDuringTheThirdOfFiveFinishesItAndStops) {
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) {
    names.push_back("c" + std::to_string(i) + ".png");
    SolidPicture(Src() + names.back(), qRgb(40 * i, 0, 0));
  }
  int seen = 0;
  bool cancelled = false;
  // True only at the third call and false again at a fourth, so the job has to ask OnCancelled
  // after the third picture's messages and before the next one's.
  job.OnProcessMessages = [&] { cancelled = ++seen == 3; };
  job.OnCancelled = [&] { return cancelled; };
  TTransferDisplay last;
  job.OnDisplay = [&](const TTransferDisplay& d) { last = d; };
  TTransferRequest r = FilesToAlbum(names);
  r.DeleteSource = true;
  const TTransferResult result = job.Run(r);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_EQ(result.Copied, 3);
  // Display data is overwritten at each call, so this is the final state: five pictures less three
  // copied.
  EXPECT_EQ(last.Remaining, 2);
  EXPECT_EQ(last.Copied, 3);
  EXPECT_EQ(Names(Album()), (std::set<std::string>{"|c0.png", "|c1.png", "|c2.png"}));
  // The picture in work at the moment of cancelling is finished completely, including the deletion
  // of its source; the next one is untouched.
  EXPECT_FALSE(base::FileExists(Src() + "c2.png"));
  EXPECT_TRUE(base::FileExists(Src() + "c3.png"));
}

TEST_F(TransferTest, UnreadableAndMissingPicturesAreReportedAndKeptWhileTheRestGoesOn) {
  SolidPicture(Src() + "good1.png", qRgb(1, 100, 1));
  // A correct PNG signature followed by text: the file looks like a picture by name and by its
  // first bytes but fails to decode.
  std::ofstream(Src() + "bad.png", std::ios::binary) << "\x89PNG\r\n\x1a\n not a picture";
  SolidPicture(Src() + "good2.png", qRgb(1, 1, 100));
  TTransferRequest r = FilesToAlbum({"good1.png", "bad.png", "gone.png", "good2.png"});
  r.DeleteSource = true;
  const TTransferResult result = job.Run(r);
  EXPECT_EQ(result.Copied, 2);
  ASSERT_EQ(result.Failures.size(), 2u);
  // Failures come in the order of the entries, so bad.png precedes gone.png.
  EXPECT_EQ(result.Failures[0].Name, "bad.png");
  EXPECT_FALSE(result.Failures[0].Message.empty());
  EXPECT_EQ(result.Failures[1].Name, "gone.png");
  EXPECT_TRUE(base::FileExists(Src() + "bad.png"));
  EXPECT_EQ(Names(Album()), (std::set<std::string>{"|good1.png", "|good2.png"}));
  // An album entry whose row is not there stores nothing.
  TTransferRequest from_album;
  from_album.Source = TTransferSource::Album;
  from_album.SourceLocation = Album();
  from_album.Entries = {{"", "nowhere.png"}};
  from_album.DestinationType = kItemFolder;
  from_album.DestinationLocation = Dest();
  EXPECT_EQ(job.Run(from_album).Failures.size(), 1u);
  EXPECT_TRUE(base::ListDirectory(Dest()).empty());
}

TEST_F(TransferTest, FolderDestinationFileTakesThePictureDateAndACacheRow) {
  SolidPicture(Src() + "old.png", qRgb(70, 70, 0));
  const base::TDateTime date = base::EncodeDate(2004, 6, 5) + base::EncodeTime(10, 20, 30, 0);
  SetFileDateTime(Src() + "old.png", date);
  // For a folder destination the category names a folder below it, which the test makes
  // beforehand.
  base::ForceDirectories(Dest() + "/Trips");
  TTransferRequest r = FilesToAlbum({"old.png"});
  r.DestinationType = kItemFolder;
  r.DestinationLocation = Dest();
  r.DestinationCategory = "Trips";
  ASSERT_EQ(job.Run(r).Copied, 1);
  base::TDateTime written = 0;
  int64_t size = 0;
  ASSERT_TRUE(GetFileDateTime(Dest() + "/Trips/old.png", written, size));
  // A TDateTime counts days, so 1/86400 allows one second of rounding in the file's time.
  EXPECT_NEAR(written, date, 1.0 / 86400);
  ASSERT_TRUE(db.Thumbstable.Locate("FILENAME", Dest() + "/Trips/old.png", 0));
  EXPECT_EQ(db.Thumbstable.FieldByName("CAPTION").AsString(), "old");
  // Pictures in folders get no checksum in the cache, unlike album rows, where CRC belongs to the
  // stored bytes.
  EXPECT_EQ(db.Thumbstable.FieldByName("CRC").AsInteger(), 0);
}

// The child of the kill test: adds every picture of <dir>/src to
// <dir>/album.alb with Delete Source on. Run only by the test below.
TEST_F(TransferTest, DISABLED_KillChild) {
  // The child's own fixture has a folder of its own, so the parent names its folder through the
  // environment. The album must exist already, since nothing here creates it.
  const char* dir = std::getenv("TARVEL_TRANSFER_KILL_DIR");
  ASSERT_NE(dir, nullptr);
  TTransferRequest r;
  for (const base::DirEntry& e : base::ListDirectory(std::string(dir) + "/src"))
    r.Entries.push_back({"", std::string(dir) + "/src/" + e.name});
  r.DestinationLocation = std::string(dir) + "/album.alb";
  r.DeleteSource = true;
  job.Run(r);
}

TEST_F(TransferTest, KilledTransferLeavesEveryPictureInTheAlbumOrAtItsSource) {
  const std::string program = base::ProgramPath();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back("TARVEL_TRANSFER_KILL_DIR=" + dir.Path());
  // Pointers into the strings are taken only after the last push_back on env; a later one could
  // move the strings and leave the pointers dangling.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=TransferTest.DISABLED_KillChild";
  // Google Test skips tests with the DISABLED_ prefix, even when the filter names them, unless
  // this flag is given.
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), filter.data(), disabled.data(), nullptr};
  constexpr int kPictures = 12;
  std::mt19937 random(std::random_device{}());
  int full_run_ms = 0;
  for (int round = 0; round < 7; ++round) {
    SCOPED_TRACE(round);
    // Each round starts with an empty album and new sources; a picture stored in an earlier round
    // would hide the loss of one with the same name.
    base::DeleteFile(Album());
    MakeAlbum(Album(), "", {});
    std::set<std::string> names;
    for (int i = 0; i < kPictures; ++i) {
      const std::string name = "k" + std::to_string(i) + ".png";
      names.insert(name);
      SolidPicture(Src() + name, qRgb(20 * i, 255 - 20 * i, 7), 300, 200);
    }
    const auto start = std::chrono::steady_clock::now();
    test_support::ChildProcess child([&] {
      // execve returns only on failure; 126 then becomes the exit code and fails the check of
      // round 0.
      execve(argv[0], argv.data(), envp.data());
      return 126;
    });
    // Round 0 runs to its end and gives the time over which the kills spread.
    if (round > 0) {
      // The delay may reach the full running time, so a child can be done before the kill. That is
      // harmless, as the checks below hold for a finished transfer too.
      std::this_thread::sleep_for(std::chrono::milliseconds(
          std::uniform_int_distribution<int>(0, full_run_ms)(random)));
      // SIGKILL can't be caught, so the child gets no chance to tidy up or flush anything.
      child.Kill(SIGKILL);
    }
    // The child must be gone before the album is opened and the sources are counted. The code is
    // checked in round 0 only, since a killed child has no fixed result.
    const int code = child.Wait();
    if (round == 0) {
      ASSERT_EQ(code, 0);
      full_run_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
    }
    std::set<std::string> stored;
    for (const Row& row : Rows(Album())) {
      stored.insert(row.file);
      EXPECT_EQ(row.crc, StringCRC16(row.picture)) << row.file << " is stored whole";
    }
    // A picture may be in both places, when the kill falls between storing it and deleting its
    // source, but never in neither.
    for (const std::string& n : names)
      EXPECT_TRUE(stored.count(n) != 0 || base::FileExists(Src() + n)) << n << " was lost";
    if (round == 0) {
      EXPECT_EQ(stored.size(), static_cast<size_t>(kPictures));
    }
    for (const base::DirEntry& e : base::ListDirectory(Src())) base::DeleteFile(Src() + e.name);
  }
}

}  // namespace
}  // namespace editor
