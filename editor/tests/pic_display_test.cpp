/*
 * Drives a picture viewer through its menu items, keys, wheel and clipboard, then checks the
 * picture, the labels and the files on disk. The fixture puts a patterned picture into a pics
 * folder and opens it; tests trigger commands on it and compare the result with a pattern built
 * separately in memory. Prompts and questions go to a scripted callback that a test swaps between
 * steps, and the requests are recorded. State carries over from step to step within a test, so the
 * order of edits, saves and undos matters. The Save As naming rules are tested without a window,
 * on a format registry replaced for the moment.
 */
#include "editor/viewer/pic_display.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <sstream>

#include "editor/tests/viewer_fixture.h"
#include "editor/viewer/save_as_rules.h"
#include "imaging/formats/jpeg_graphic.h"
#include "imaging/formats/tiff_graphic.h"
#include "imaging/graphic_registry.h"
#include "platform/base/fs.h"
#include "platform/base/ini.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/keys.h"

namespace editor {
namespace {

using editor_test::ScriptedDialogs;
using editor_test::ViewerTest;
using imaging::TDibGraphic;
using imaging::TRGBQuad;

// Binary mode keeps line ends untouched, so two results can be compared byte for byte. A file that
// cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Folds f over the average of the three channels of each pixel, then divides by the pixel count. A
// pure red pixel counts as 255 / 3 = 85. The picture must not be empty, as the count is the
// divisor.
double Lightness(const TDibGraphic& g, double (*f)(double sum, double v)) {
  double acc = 0;
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) {
      const TRGBQuad c = g.Pixels(x, y);
      acc = f(acc, (c.rgbRed + c.rgbGreen + c.rgbBlue) / 3.0);
    }
  return acc / (g.Width() * g.Height());
}
double Mean(const TDibGraphic& g) {
  return Lightness(g, [](double s, double v) { return s + v; });
}
// Sums the squared distances from the mean without dividing by the pixel count, so two results
// compare only between pictures of one size. Pixels of lightness 10 and 20 have mean 15 and give
// 25 + 25 = 50.
double Spread(const TDibGraphic& g) {
  const double mean = Mean(g);
  double acc = 0;
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) {
      const TRGBQuad c = g.Pixels(x, y);
      const double v = (c.rgbRed + c.rgbGreen + c.rgbBlue) / 3.0 - mean;
      acc += v * v;
    }
  return acc;
}
bool Same(TRGBQuad a, TRGBQuad b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}
// The sizes are compared first so that b is never read outside its bounds. Pixel format and class
// are not compared: a palette picture equals a true colour one that shows the same colours.
bool SamePixels(const TDibGraphic& a, const TDibGraphic& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!Same(a.Pixels(x, y), b.Pixels(x, y))) return false;
  return true;
}

// Lets the application's loop wait for events, which is when it runs its
// idle handler, until the condition holds.
bool IdleUntil(const std::function<bool()>& condition) {
  // The 5 ms timer guarantees an event that ends the wait inside HandleMessage; without it a quiet
  // queue could block the test. With nothing else waking the loop, 200 rounds give up after about
  // a second. The condition is read once more on return, so success in the last round still
  // counts.
  for (int i = 0; i < 200 && !condition(); ++i) {
    QTimer::singleShot(5, [] {});
    ui::App().HandleMessage();
  }
  return condition();
}

class PicDisplayTest : public ViewerTest {
 protected:
  // The viewer on pics/photo.png, a 6 x 4 pattern.
  TPicDisplay_F& OpenPhoto(const std::string& name = "photo.png") {
    base::ForceDirectories(Folder() + "pics");
    path = Folder() + "pics/" + name;
    // An existing file is kept, so a test can put a larger picture or another format there before
    // calling this. The fallback writes PNG data, so a name such as photo.tif has to exist
    // already.
    if (!base::FileExists(path)) editor_test::WritePatternPng(path);
    TPicDisplay_F& v = MakeViewer();
    v.OpenFolderFile(path);
    v.FormActivate();
    return v;
  }
  // Looks the command up by its object name and gives null when there is none, so a renamed menu
  // item breaks the tests that trigger it by name.
  ui::MenuItem* Item(const char* name) const { return viewer->findChild<ui::MenuItem*>(name); }

  // Set by OpenPhoto and empty before it; the save tests read the file back through it.
  std::string path;
};

TEST_F(PicDisplayTest, OpensAFolderFileWithItsPlaceAndCaption) {
  TPicDisplay_F& v = OpenPhoto();
  EXPECT_EQ(v.ViewTag, 1);
  // The label holds the full path, while the window caption shows the file name alone.
  EXPECT_EQ(v.Hiddenlabel_L->Caption(), path);
  EXPECT_EQ(v.Caption(), "photo.png");
  EXPECT_EQ(Picture().Width(), 6);
  EXPECT_EQ(v.Statusbar2->Caption(), "6 x 4");
  v.ChooseOpeningZoom();
  EXPECT_EQ(v.ImageScrollBox->ZoomMode(), imaging::zmOriginalSize) << "a small picture is shown at its size";
  EXPECT_FALSE(v.PictureModified);
}

// Each edit runs its own transform with its own settings: a property of the
// result tells which one ran. Undo brings the opened picture back.
TEST_F(PicDisplayTest, EveryEditChangesThePictureAndUndoRestoresIt) {
  // 24 x 16: large enough for a shear of 10 degrees to widen it.
  TDibGraphic source;
  // Built in memory with the same size as the file below, this is the reference for the checks and
  // for the undo. A shear of 10 degrees shifts 16 rows by about 16 x 0.176 = 2.8 columns, but the
  // usual 4 rows by only 0.7.
  editor_test::Pattern(source, 24, 16);
  base::ForceDirectories(Folder() + "pics");
  // Must be written before OpenPhoto, which would otherwise create its own 6 x 4 file.
  editor_test::WritePatternPng(Folder() + "pics/photo.png", 24, 16);
  const int w = source.Width(), h = source.Height();
  using Check = std::function<bool(const TDibGraphic&)>;
  // Each check compares the edited picture with the untouched source. A horizontal flip, for
  // instance, must bring column 23 to column 0, and a turn by 45 degrees needs about (24 + 16) x
  // 0.707 = 28 columns and leaves a black corner.
  const struct {
    const char* name;
    const char* answer;  // the prompt's answer, nullptr for none
    Check check;
  } cases[] = {
      {"FlipHorizontal1", nullptr, [&](const TDibGraphic& r) { return Same(r.Pixels(0, 1), source.Pixels(w - 1, 1)); }},
      {"FlipVertical1", nullptr, [&](const TDibGraphic& r) { return Same(r.Pixels(1, 0), source.Pixels(1, h - 1)); }},
      {"Rotate90Degrees1", nullptr, [&](const TDibGraphic& r) { return r.Width() == h && r.Height() == w; }},
      {"Rotate180Degrees1", nullptr, [&](const TDibGraphic& r) { return Same(r.Pixels(0, 0), source.Pixels(w - 1, h - 1)); }},
      {"Rotate270Degrees1", nullptr, [&](const TDibGraphic& r) { return r.Width() == h && r.Height() == w; }},
      {"RotateArbitrary1", "45",
       [&](const TDibGraphic& r) { return r.Width() > w && Same(r.Pixels(0, 0), imaging::MakeRgbQuad(0, 0, 0)); }},
      {"Negative1", nullptr,
       [&](const TDibGraphic& r) { return r.Pixels(2, 1).rgbRed == 255 - source.Pixels(2, 1).rgbRed; }},
      {"ConvertToGray1", nullptr, [&](const TDibGraphic& r) { return r.ImageFormat() == imaging::ifGray256; }},
      {"ShearHorizontal1", "10", [&](const TDibGraphic& r) { return r.Width() > w && r.Height() == h; }},
      {"ShearVertical1", "10", [&](const TDibGraphic& r) { return r.Height() > h && r.Width() == w; }},
      {"Sharpen1", nullptr, [&](const TDibGraphic& r) { return !SamePixels(r, source); }},
      {"Smooth1", nullptr, [&](const TDibGraphic& r) { return !SamePixels(r, source); }},
      {"BrightnessIncrease1", nullptr, [&](const TDibGraphic& r) { return Mean(r) > Mean(source); }},
      {"BrightnessDecrease1", nullptr, [&](const TDibGraphic& r) { return Mean(r) < Mean(source); }},
      {"ContrastIncrease1", nullptr, [&](const TDibGraphic& r) { return Spread(r) > Spread(source); }},
      {"ContrastDecrease1", nullptr, [&](const TDibGraphic& r) { return Spread(r) < Spread(source); }},
      {"EdgeDetection1", nullptr, [&](const TDibGraphic& r) { return !SamePixels(r, source); }},
      {"Emboss1", nullptr, [&](const TDibGraphic& r) { return !SamePixels(r, source); }},
      {"Gamma1", "2.0", [&](const TDibGraphic& r) { return Mean(r) > Mean(source) + 5; }},
  };
  // Ties the table to the viewer's own list of edits: a command added there without a row here
  // stops the test.
  ASSERT_EQ(std::size(cases), ViewerEdits().size());
  OpenPhoto();
  ScriptedDialogs dialogs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.seen.clear();
    // Only an input prompt gets the row's text; any other request is simply answered with OK. The
    // count of requests is checked below, so an unexpected dialog does not go unnoticed.
    dialogs.answer = [&](ui::DialogRequest& r) {
      if (r.kind == ui::DialogRequest::InputQuery && c.answer) r.value = c.answer;
      return ui::mrOk;
    };
    // Cleared by hand so that the flag found set below comes from this edit and not from an
    // earlier row.
    viewer->PictureModified = false;
    ASSERT_NE(Item(c.name), nullptr);
    Item(c.name)->trigger();
    EXPECT_EQ(dialogs.seen.size(), c.answer ? 1u : 0u) << "a prompt only where the command has one";
    EXPECT_TRUE(c.check(Picture()));
    EXPECT_TRUE(viewer->PictureModified);
    EXPECT_STREQ(Picture().ClassName(), "TPngGraphic") << "the picture keeps its class";
    // Also prepares the next row, whose check assumes that the edit started from the source
    // picture.
    viewer->UndoMenuClick();
    EXPECT_TRUE(SamePixels(Picture(), source));
  }
}

TEST_F(PicDisplayTest, UndoKeepsOneLevelAndABadPromptChangesNothing) {
  OpenPhoto();
  TDibGraphic source;
  editor_test::Pattern(source);
  viewer->UndoMenuClick();  // nothing to undo yet
  EXPECT_TRUE(SamePixels(Picture(), source));
  Item("FlipHorizontal1")->trigger();
  TDibGraphic flipped;
  // A separate picture is needed here because the next edit changes the viewer's own one.
  flipped.Assign(&Picture());
  Item("Negative1")->trigger();
  viewer->UndoMenuClick();
  EXPECT_TRUE(SamePixels(Picture(), flipped)) << "the state after the first edit";
  // The states were pattern, flipped, negative. The first undo went back to flipped; this one must
  // neither reach the pattern nor bring the negative back.
  viewer->UndoMenuClick();
  EXPECT_TRUE(SamePixels(Picture(), flipped)) << "a second undo does nothing";

  ui::testing::CapturedMessages messages;
  ScriptedDialogs dialogs;
  dialogs.answer = [](ui::DialogRequest& r) {
    r.value = "abc";
    return ui::mrOk;
  };
  // The earlier edits set the flag, so it is cleared to show that neither the unreadable number
  // nor the cancelled prompt sets it again.
  viewer->PictureModified = false;
  Item("Gamma1")->trigger();
  EXPECT_EQ(messages.messages, std::vector<std::string>{"'abc' is not a valid floating point value"});
  EXPECT_TRUE(SamePixels(Picture(), flipped));
  EXPECT_FALSE(viewer->PictureModified);
  dialogs.answer = [](ui::DialogRequest&) { return ui::mrCancel; };
  Item("RotateArbitrary1")->trigger();
  EXPECT_TRUE(SamePixels(Picture(), flipped));
  EXPECT_FALSE(viewer->PictureModified);
}

TEST_F(PicDisplayTest, ZoomStepsKeysAndZoomText) {
  OpenPhoto();
  // A step is 10 points and the lower limit is 1: from 10 a step out gives 1 instead of 0, and the
  // step back in gives 11, not 10. The last row leaves the zoom at 11, on which the checks after
  // the loop build.
  const struct {
    float from;
    bool in;
    float to;
  } steps[] = {{15, false, 5}, {10, false, 1}, {100, true, 110}, {1, true, 11}};
  for (const auto& s : steps) {
    viewer->SetZoom(s.from);
    s.in ? viewer->ZoomInClick() : viewer->ZoomOutClick();
    EXPECT_FLOAT_EQ(viewer->ImageScrollBox->ZoomPercent(), s.to) << s.from;
  }
  EXPECT_EQ(viewer->Statusbar3->Caption(), "Zoom : 11%");
  int key = ui::VK_ADD;
  viewer->FormKeyDown(key, 0);
  EXPECT_EQ(key, 0);
  EXPECT_FLOAT_EQ(viewer->ImageScrollBox->ZoomPercent(), 21);
  // The key has to be loaded again, since a handled key is set to 0 through the reference.
  key = ui::VK_SUBTRACT;
  viewer->FormKeyDown(key, 0);
  EXPECT_FLOAT_EQ(viewer->ImageScrollBox->ZoomPercent(), 11);
  key = 'Q';
  viewer->FormKeyDown(key, 0);
  EXPECT_EQ(key, 'Q') << "other keys pass on";
  viewer->findChild<ui::SpeedButton*>("zomm150_B")->click();
  EXPECT_FLOAT_EQ(viewer->ImageScrollBox->ZoomPercent(), 150);
}

TEST_F(PicDisplayTest, ArrowKeysAndWheelScrollOnlyAShownBar) {
  OpenPhoto();
  imaging::TViewScrollBar& horz = viewer->ImageScrollBox->HorzScrollBar();
  imaging::TViewScrollBar& vert = viewer->ImageScrollBox->VertScrollBar();
  viewer->SetZoom(10000);  // 600 x 400: both bars
  ASSERT_TRUE(horz.Visible());
  ASSERT_TRUE(vert.Visible());
  int key = ui::VK_RIGHT;
  viewer->FormKeyDown(key, 0);
  // The right arrow moves the horizontal bar by 20; page down moves the vertical one by more than
  // that, so only a lower bound is checked.
  key = ui::VK_NEXT;
  viewer->FormKeyDown(key, 0);
  EXPECT_EQ(horz.Position(), 20);
  EXPECT_GT(vert.Position(), 20);
  bool handled = false;
  const int v = vert.Position();
  // With false the wheel moves the vertical bar back by 20. With Ctrl held and true it moves the
  // horizontal bar forward instead, from the 20 left by the arrow key to 40.
  viewer->FormMouseWheel(false, 0, handled);
  EXPECT_EQ(vert.Position(), v - 20);
  viewer->FormMouseWheel(true, ui::ssCtrl, handled);
  EXPECT_EQ(horz.Position(), 40);
}

TEST_F(PicDisplayTest, IdleHandlerEnablesTheCommandsOfAPicture) {
  TPicDisplay_F& v = MakeViewer();
  // The clipboard outlives a single test, and a picture left on it would enable Paste.
  QGuiApplication::clipboard()->clear();
  ASSERT_TRUE(IdleUntil([&] { return !v.SaveMenu->Enabled(); })) << "run by the idle loop";
  for (ui::MenuItem* m : {v.CopyMenu, v.PasteMenu, v.UndoMenu, v.PrintMenu, v.SaveAsMenu, v.EditItems[0]})
    EXPECT_FALSE(m->Enabled()) << m->Name();
  EXPECT_FALSE(v.SaveBtn->isEnabled());
  // These two stay enabled even when no picture is open.
  EXPECT_TRUE(v.ResizePicture1->Enabled());
  EXPECT_TRUE(v.ZoomInMenu->Enabled());

  base::ForceDirectories(Folder() + "pics");
  editor_test::WritePatternPng(Folder() + "pics/a.png");
  v.OpenFolderFile(Folder() + "pics/a.png");
  // The menus change only when the idle handler runs, so each change of state needs a new wait
  // before the items are checked.
  ASSERT_TRUE(IdleUntil([&] { return v.SaveMenu->Enabled(); }));
  for (ui::MenuItem* m : v.EditItems) EXPECT_TRUE(m->Enabled()) << m->Name();
  EXPECT_TRUE(v.CopyBtn->isEnabled());
  EXPECT_FALSE(v.UndoMenu->Enabled());
  EXPECT_FALSE(v.PasteMenu->Enabled());
  // Copying fills the clipboard, which enables Paste, and the edit that follows gives Undo
  // something to restore. Both were disabled just above, so the wait shows that these two steps
  // enabled them.
  v.CopyMenuClick();
  v.EditItems[6]->trigger();
  ASSERT_TRUE(IdleUntil([&] { return v.PasteMenu->Enabled() && v.UndoMenu->Enabled(); }));
}

TEST_F(PicDisplayTest, SaveRewritesTheFolderFileInterlacedAndClearsTheChange) {
  OpenPhoto();
  Item("Negative1")->trigger();
  viewer->ImageScrollBox->SetAnnotations("a note");
  ScriptedDialogs dialogs;
  viewer->SaveMenuClick();
  // The notice is the only dialog, and the save still goes through after it.
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{
                                 "Annotations will not be saved.\n\nAnnotations are only saved with TIFF files."});
  EXPECT_FALSE(viewer->PictureModified);
  // Tag is 1 after a save that reached the file; the failed save below leaves it at 0.
  EXPECT_EQ(viewer->Tag(), 1);
  imaging::TPngGraphic back;
  // Reads the file back into a fresh object, so the checks cover what was written and not what the
  // viewer holds.
  back.LoadFromFile(path);
  EXPECT_TRUE(back.Interlaced());
  EXPECT_TRUE(SamePixels(back, Picture()));
}

TEST_F(PicDisplayTest, SavedTiffTakesTheCompressionOfItsFormat) {
  base::ForceDirectories(Folder() + "pics");
  const std::string tif = Folder() + "pics/photo.tif";
  {
    imaging::TTiffGraphic g;
    editor_test::Pattern(g, 16, 16);
    g.SaveToFile(tif);
  }
  OpenPhoto("photo.tif");
  Item("FlipVertical1")->trigger();
  viewer->SaveMenuClick();
  imaging::TTiffGraphic back;
  back.LoadFromFile(tif);
  // The colour picture is stored with JPEG compression. Once converted to gray, the same open
  // picture is saved over the same file with Packbits, so the choice is made at each save.
  EXPECT_EQ(back.Compression(), imaging::tcJPEG);
  Item("ConvertToGray1")->trigger();
  viewer->SaveMenuClick();
  back.LoadFromFile(tif);
  EXPECT_EQ(back.Compression(), imaging::tcPackbits);
}

// A writer that fails leaves the file as it was, says so, and keeps the
// picture marked as changed so that closing still asks.
TEST_F(PicDisplayTest, FailedSaveIsShownAndKeepsFileAndChange) {
  base::ForceDirectories(Folder() + "pics");
  {
    imaging::TJpegGraphic g;
    editor_test::Pattern(g, 16, 16);
    g.SaveToFile(Folder() + "pics/photo.jpg");
  }
  OpenPhoto("photo.jpg");
  // Taken before the paste, as the reference for the bytes that a failed save must leave alone.
  const std::string before = ReadAll(path);
  // A 256-colour picture the JPEG writer refuses.
  QImage indexed(8, 8, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
  indexed.fill(1);
  ui::CopyImageToClipboard(indexed);
  // Nothing has been edited yet, so the paste asks no question and needs no scripted answer.
  viewer->PasteMenuClick();
  // Guards the premise: in another pixel format the save could succeed and the checks below would
  // say nothing about failure.
  ASSERT_EQ(Picture().ImageFormat(), imaging::ifColor256);
  ASSERT_TRUE(viewer->PictureModified);

  ScriptedDialogs dialogs;
  viewer->SaveMenuClick();
  ASSERT_EQ(dialogs.seen.size(), 1u);
  // rfind with position 0 is a prefix test. The rest of the text is the reason for the failure and
  // is only printed.
  EXPECT_EQ(dialogs.seen[0].text.rfind("The picture was not saved: ", 0), 0u) << dialogs.seen[0].text;
  EXPECT_TRUE(viewer->PictureModified);
  EXPECT_EQ(viewer->Tag(), 0);
  EXPECT_EQ(ReadAll(path), before) << "the original is byte-identical";
  // The folder holds photo.jpg alone, so one entry means that nothing was added beside it.
  EXPECT_EQ(base::ListDirectory(Folder() + "pics").size(), 1u) << "no temporary file left";

  // Closing asks; Yes tries again, fails again and the window stays.
  dialogs.seen.clear();
  dialogs.answer = [](ui::DialogRequest& r) { return r.text == "Image is not saved. Save it?" ? ui::mrYes : ui::mrOk; };
  EXPECT_FALSE(viewer->ConfirmSaveChanges());
  // The two requests are the question itself and the message about the failed save.
  EXPECT_EQ(dialogs.seen.size(), 2u);
}

TEST_F(PicDisplayTest, ConfirmSaveChangesAnswers) {
  OpenPhoto();
  const std::string before = ReadAll(path);
  ScriptedDialogs dialogs;
  EXPECT_TRUE(viewer->ConfirmSaveChanges()) << "nothing changed: no question";
  EXPECT_TRUE(dialogs.seen.empty());
  Item("Negative1")->trigger();
  // The order matters: Cancel and No leave the change pending, so the next answer still gets a
  // question. Yes comes last because it saves and clears the flag.
  const struct {
    int answer;
    bool goes_on;
    bool saved;
  } cases[] = {{ui::mrCancel, false, false}, {ui::mrNo, true, false}, {ui::mrYes, true, true}};
  for (const auto& c : cases) {
    dialogs.answer = [&](ui::DialogRequest&) { return c.answer; };
    EXPECT_EQ(viewer->ConfirmSaveChanges(), c.goes_on) << c.answer;
    EXPECT_EQ(ReadAll(path) != before, c.saved) << c.answer;
  }
  EXPECT_EQ(dialogs.Texts().back(), "Image is not saved. Save it?");
  EXPECT_FALSE(viewer->PictureModified);
}

TEST_F(PicDisplayTest, PasteAsksFirstAndTakesTheClipboardPicture) {
  OpenPhoto();
  Item("Negative1")->trigger();
  // The 5 x 3 size tells the pasted picture from the opened one, which is 6 wide.
  QImage blue(5, 3, QImage::Format_RGB888);
  blue.fill(Qt::blue);
  ui::CopyImageToClipboard(blue);
  ScriptedDialogs dialogs;
  dialogs.answer = [](ui::DialogRequest&) { return ui::mrCancel; };
  viewer->PasteMenuClick();
  EXPECT_EQ(Picture().Width(), 6) << "Cancel stops the paste";
  // No drops the unsaved edit and lets the paste go on.
  dialogs.answer = [](ui::DialogRequest&) { return ui::mrNo; };
  // Any name will do; it is there to show that a paste forgets the last Save As name.
  viewer->SaveAsFileName = "x.png";
  viewer->PasteMenuClick();
  EXPECT_EQ(Picture().Width(), 5);
  EXPECT_TRUE(Same(Picture().Pixels(1, 1), imaging::MakeRgbQuad(0, 0, 255)));
  EXPECT_STREQ(Picture().ClassName(), "TPngGraphic");
  EXPECT_TRUE(viewer->PictureModified);
  EXPECT_EQ(viewer->SaveAsFileName, "");
  viewer->UndoMenuClick();
  EXPECT_EQ(Picture().Width(), 6);

  // Copy has to replace the blue picture on the clipboard, so the width read back is 6 and no
  // longer 5.
  viewer->CopyMenuClick();
  EXPECT_EQ(ui::ClipboardImage().width(), 6);
}

TEST(SaveAsRules, FilterPreselectionAndTheExtensionAdded) {
  // A copy of the registered formats, taken before the registry is emptied. The registry is shared
  // by the whole process, so the formats are put back before the first check that might fail.
  const std::vector<imaging::TGraphicFormat> kept = imaging::RegisteredGraphicFormats();
  imaging::ClearDibGraphicRegistry();
  imaging::RegisterJpegGraphic();
  imaging::RegisterPngGraphic();
  const std::vector<TSaveAsEntry> entries = SaveAsEntries();
  imaging::ClearDibGraphicRegistry();
  for (const imaging::TGraphicFormat& f : kept)
    imaging::RegisterDibGraphicFormat(f.Extension, f.Description, f.GraphicClass);
  // Each extension has an entry of its own after All, so the one-based indexes are 1 All, 2 jpg, 3
  // jpeg and 4 png. An extension that is not registered, such as bmp, falls back to 1.
  EXPECT_EQ(SaveAsFilter(entries), "All|*.jpg;*.jpeg;*.png|JPEG|*.jpg|JPEG|*.jpeg|Portable Network Graphic|*.png");
  EXPECT_EQ(SaveAsFilterIndex(entries, "Photo.PNG"), 4);
  EXPECT_EQ(SaveAsFilterIndex(entries, "photo.jpeg"), 3);
  EXPECT_EQ(SaveAsFilterIndex(entries, "photo.bmp"), 1);
  // With entry 2, photo.JPEG stays as typed because it already names a JPEG file, while photo.png
  // becomes photo.png.jpg: the chosen format wins. The dot in a.b/photo belongs to the folder and
  // is no extension. Index 9 lies past the last entry and acts like All.
  const struct {
    int index;
    const char* typed;
    bool needs_extension;
    const char* saved;
  } cases[] = {
      {1, "photo", true, "photo"},          {1, "photo.png", false, "photo.png"},
      {2, "photo", false, "photo.jpg"},     {2, "photo.jpg", false, "photo.jpg"},
      {2, "photo.JPEG", false, "photo.JPEG"}, {2, "photo.png", false, "photo.png.jpg"},
      {4, "a.b/photo", false, "a.b/photo.png"}, {9, "photo", true, "photo"},
  };
  for (const auto& c : cases) {
    const TSaveAsTarget t = SaveAsTargetName(entries, c.index, c.typed);
    EXPECT_EQ(t.NeedsExtension, c.needs_extension) << c.index << " " << c.typed;
    // A refused name has no result to compare; the last column of those rows is not used.
    if (!t.NeedsExtension) {
      EXPECT_EQ(t.FileName, c.saved) << c.index << " " << c.typed;
    }
  }
}

TEST_F(PicDisplayTest, SaveAsWritesTheChosenFormatWithoutChangingWhereSaveWrites) {
  OpenPhoto();
  Item("Negative1")->trigger();
  ScriptedDialogs dialogs;
  const std::string copy = Folder() + "pics/copy";
  int filter = 0;
  std::string name;
  // The callback reads name when the dialog opens, so name must be set before the click. It
  // records the preselected entry and hands the same one back, as a user who only types a name
  // would.
  dialogs.answer = [&](ui::DialogRequest& r) {
    if (r.kind != ui::DialogRequest::FileSave) return ui::mrOk;
    EXPECT_EQ(r.value, "photo");
    filter = r.filter_index;
    r.value = name;
    r.filter_index = filter;
    return ui::mrOk;
  };
  name = copy + ".png";
  viewer->SaveAsMenuClick();
  // Entry 1 is All, so any higher index means that a format was picked; the exact number depends
  // on the registered formats.
  EXPECT_GT(filter, 1) << "the PNG entry is preselected";
  EXPECT_TRUE(base::FileExists(copy + ".png"));
  EXPECT_FALSE(base::FileExists(copy + ".png.png"));
  EXPECT_TRUE(viewer->PictureModified) << "Save As is not Save";
  EXPECT_EQ(viewer->Tag(), 0);
  EXPECT_EQ(viewer->Hiddenlabel_L->Caption(), path);
  EXPECT_EQ(viewer->SaveAsFileName, copy + ".png");

  // The same name again: No to the overwrite question leaves it.
  dialogs.seen.clear();
  const std::string first = ReadAll(copy + ".png");
  // Changes the pixels first, so that an overwrite would show in the bytes of the file.
  Item("FlipHorizontal1")->trigger();
  dialogs.answer = [&](ui::DialogRequest& r) {
    // Typed without an extension: the question names copy.png, so the extension is added before
    // the check for an existing file.
    if (r.kind == ui::DialogRequest::FileSave) r.value = copy;
    return r.kind == ui::DialogRequest::FileSave ? ui::mrOk : ui::mrNo;
  };
  viewer->SaveAsMenuClick();
  ASSERT_EQ(dialogs.seen.size(), 2u);
  EXPECT_EQ(dialogs.seen[1].text, "File " + copy + ".png exists.\n Overwrite ?");
  EXPECT_EQ(ReadAll(copy + ".png"), first);

  // "All" with a name without extension is refused.
  dialogs.seen.clear();
  dialogs.answer = [&](ui::DialogRequest& r) {
    if (r.kind == ui::DialogRequest::FileSave) {
      r.value = Folder() + "pics/other";
      r.filter_index = 1;
    }
    return ui::mrOk;
  };
  viewer->SaveAsMenuClick();
  ASSERT_EQ(dialogs.seen.size(), 2u);
  EXPECT_EQ(dialogs.seen[1].text, "An extension must be specifed to indicate\n the file format.");
  EXPECT_FALSE(base::FileExists(Folder() + "pics/other"));
}

TEST_F(PicDisplayTest, SettingsAreReadAtCreationAndWrittenAtDestruction) {
  // The entries have to be in place before the viewer is built, as they are read at creation.
  base::WriteProfileString(Ini(), "PICD", "Toolbar", "F");
  base::WriteProfileString(Ini(), "PICD", "Windowstate", "0");
  // Not a number: creation has to cope with it, and the width set later must replace it.
  base::WriteProfileString(Ini(), "PICD", "Width", "wide");
  viewer = std::make_unique<TPicDisplay_F>(nullptr, TSettingsFile(Ini(), Folder()));
  viewer->Created();
  EXPECT_FALSE(viewer->ViewToolbarMenu->Checked());
  EXPECT_TRUE(viewer->TopPanel->isHidden());
  EXPECT_EQ(viewer->WindowState(), ui::wsNormal);
  // Toggles the toolbar from the stored F, so that T is expected in the file afterwards.
  viewer->ViewToolbarClick();
  viewer->SetBounds(30, 40, 500, 350);
  // The values are written when the viewer is destroyed, so reading them earlier would still give
  // the entries from the start of the test.
  CloseViewer();
  const auto value = [&](const char* key) { return base::ReadProfileString(Ini(), "PICD", key, ""); };
  EXPECT_EQ(value("Toolbar"), "T");
  EXPECT_EQ(value("Windowstate"), "0");
  EXPECT_EQ(value("Left"), "30");
  EXPECT_EQ(value("Width"), "500");
  EXPECT_EQ(value("Height"), "350");
}

}  // namespace
}  // namespace editor
