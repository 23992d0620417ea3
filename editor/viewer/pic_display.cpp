/*
 * Shows one picture in a scrolling, zooming form and lets the user edit, print, copy and save it.
 * An opening call records where the picture came from in ViewTag and the hidden label, and
 * SaveToOrigin later reads both to write it back. Edits pass through ApplyTransform, which keeps
 * the previous picture in UndoPicture and sets PictureModified; that flag makes closing and
 * pasting ask about saving first. FormCreate must have run before an edit or a paste, since it
 * creates UndoPicture. Window placement is read from the settings on creation and written back on
 * destruction.
 */
#include "editor/viewer/pic_display.h"

#include <utility>

#include <QHBoxLayout>
#include <QMenuBar>
#include <QVBoxLayout>

#include <cmath>
#include <new>

#include "editor/shared/general_procedures.h"
#include "editor/shared/ui_procedures.h"
#include "editor/viewer/format_conversion_form.h"
#include "editor/viewer/print_mode.h"
#include "editor/viewer/resize_form.h"
#include "editor/viewer/save_as_rules.h"
#include "imaging/dib_printer.h"
#include "imaging/formats/bitmap_graphic.h"
#include "imaging/formats/icon_graphic.h"
#include "imaging/formats/metafile_graphic.h"
#include "imaging/formats/png_graphic.h"
#include "imaging/formats/tiff_graphic.h"
#include "imaging/graphic_registry.h"
#include "imaging/qt/dib_image.h"
#include "imaging/qt/qt_print_device.h"
#include "imaging/transforms/resample.h"
#include "platform/base/exception.h"
#include "platform/base/format.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/printer.h"

namespace editor {

namespace {

// Distances in scroll bar positions: the small step serves the arrow keys and the wheel, the large
// one Page Up and Page Down.
constexpr int kScrollStep = 20;
constexpr int kPageStep = 300;

// The file name part of a path with its extension removed wherever it
// occurs, letter case ignored.
std::string NameWithoutExtension(const std::string& name) {
  const std::string ext = base::ExtractFileExt(name);
  // A name without an extension returns early, as there is no text to search for.
  return ext.empty() ? name : ReplaceAll(name, ext, "", true);
}

}  // namespace

// The builders run before the handlers are wired and before the object names are set, because
// those steps dereference the widgets the builders create. The settings are taken by value and
// moved in, so the form keeps its own object.
TPicDisplay_F::TPicDisplay_F(QWidget* owner, TSettingsFile settings)
    : ui::Form(owner), settings_(std::move(settings)) {
  SetBorderStyle(ui::bsSizeable);
  SetBorderIcons(ui::biSystemMenu | ui::biMaximize);
  SetPosition(ui::poScreenCenter);
  SetKeyPreview(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildToolbar();
  layout->addWidget(TopPanel);
  ImageScrollBox = new imaging::TImageScrollBox(this);
  ImageScrollBox->SetZoomMode(imaging::zmFullPage);
  ImageScrollBox->SetCentered(true);
  layout->addWidget(ImageScrollBox, 1);
  BuildStatusBar();
  layout->addWidget(Panel4);
  BuildMenus();

  ImageScrollBox->OnZoomChange = [this](imaging::TImageScrollBox*, float zoom) {
    // The zoom is rounded to the nearest whole number for display only: 66.7 shows as 67%.
    Statusbar3->SetCaption("Zoom : " + base::IntToStr(std::lround(zoom)) + "%");
  };
  // The size label is set here and nowhere else, so edits, undo and paste need not update it
  // themselves.
  ImageScrollBox->OnRedraw = [this](imaging::TDibGraphic& g) {
    Statusbar2->SetCaption(base::IntToStr(g.Width()) + " x " + base::IntToStr(g.Height()));
  };
  ImageScrollBox->OnBeforeSave = [this](imaging::TImageScrollBox*, imaging::TDibGraphic& g) {
    ImageScrollBoxBeforeSave(g);
  };

  Input().OnKeyDown = [this](QWidget*, int& key, ui::ShiftState shift) { FormKeyDown(key, shift); };
  Input().OnKeyPress = [this](QWidget*, char& key) { FormKeyPress(key); };
  Input().OnMouseWheelDown = [this](QWidget*, ui::ShiftState shift, QPoint, bool& handled) {
    FormMouseWheel(true, shift, handled);
  };
  Input().OnMouseWheelUp = [this](QWidget*, ui::ShiftState shift, QPoint, bool& handled) {
    FormMouseWheel(false, shift, handled);
  };
  OnCreate = [this](ui::Form*) { FormCreate(); };
  OnDestroy = [this](ui::Form*) { FormDestroy(); };
  OnActivate = [this](ui::Form*) { FormActivate(); };
  // A false answer keeps the form open, so Escape and the Exit item, which both call Close, also
  // pass the question about unsaved changes.
  OnCloseQuery = [this](ui::Form*, bool& can_close) { can_close = ConfirmSaveChanges(); };

  const std::pair<QWidget*, const char*> names[] = {
      {TopPanel, "TopPanel"},           {BandLabel, "BandLabel"},   {ImageScrollBox, "ImageScrollBox"},
      {Panel4, "Panel4"},               {Hiddenlabel_L, "Hiddenlabel_L"}, {Statusbar3, "Statusbar3"},
      {Statusbar2, "Statusbar2"},       {ProgressBar, "ProgressBar"}};
  for (const auto& [widget, name] : names) widget->setObjectName(name);
  print_mode_ = std::make_unique<TPrintMode_F>(this);
}

// Called here because the OnDestroy handler uses settings_, UndoPicture and the menu items. By the
// time the base class destructor runs, this class's members no longer exist.
TPicDisplay_F::~TPicDisplay_F() { Destroy(); }

void TPicDisplay_F::BuildToolbar() {
  TopPanel = new ui::Panel(this);
  auto* bar = new QHBoxLayout(TopPanel);
  bar->setContentsMargins(4, 2, 4, 2);
  // Adds a flat button at the end of the bar, so the order of the calls below is the order on
  // screen. The action is moved into the click handler because the parameter ends with this call
  // while the handler stays with the button.
  auto button = [&](const char* name, const char* hint, const char* text, std::function<void()> run) {
    auto* b = new ui::SpeedButton(TopPanel, hint);
    b->setObjectName(name);
    b->setText(text);
    b->SetFlat(true);
    b->OnClick = [run = std::move(run)](ui::SpeedButton*) { run(); };
    bar->addWidget(b);
    return b;
  };
  SaveBtn = button("SaveBtn", "Save", "Save", [this] { SaveMenuClick(); });
  PrintBtn = button("PrintBtn", "Print", "Print", [this] { PrintMenuClick(); });
  CopyBtn = button("CopyBtn", "Copy Picture", "Copy", [this] { CopyMenuClick(); });
  SBViewFullSize = button("SBViewFullSize", "View Fit to Page", "Fit",
                          [this] { ImageScrollBox->SetZoomMode(imaging::zmFullPage); });
  SPViewFittoPage = button("SPViewFittoPage", "View Full Size", "1:1",
                           [this] { ImageScrollBox->SetZoomMode(imaging::zmOriginalSize); });
  zomm50_B = button("zomm50_B", "Zoom 50%", "50", [this] { SetZoom(50); });
  zomm75_B = button("zomm75_B", "Zoom 75%", "75", [this] { SetZoom(75); });
  zomm100_B = button("zomm100_B", "Zoom 100%", "100", [this] { SetZoom(100); });
  zomm125_B = button("zomm125_B", "Zoom 125%", "125", [this] { SetZoom(125); });
  zomm150_B = button("zomm150_B", "Zoom 150%", "150", [this] { SetZoom(150); });
  SpeedButton1 = button("SpeedButton1", "Zoom In", "+", [this] { ZoomInClick(); });
  ZoomOut_B = button("ZoomOut_B", "Zoom Out", "-", [this] { ZoomOutClick(); });
  BandLabel = new ui::Label(TopPanel);
  bar->addWidget(BandLabel, 1);
}

void TPicDisplay_F::BuildStatusBar() {
  Panel4 = new ui::Panel(this);
  auto* bar = new QHBoxLayout(Panel4);
  bar->setContentsMargins(4, 1, 4, 1);
  // Never shown: its caption stores the origin of the picture, a path or "category|file|", which
  // SaveToOrigin takes apart. Changing this text changes where Save writes.
  Hiddenlabel_L = new ui::Label(Panel4);
  Hiddenlabel_L->setVisible(false);
  Statusbar3 = new ui::Label(Panel4);
  Statusbar2 = new ui::Label(Panel4);
  ProgressBar = new ui::ProgressBar(Panel4);
  ProgressBar->setTextVisible(false);
  ProgressBar->setVisible(false);
  Statusbar3->setMinimumWidth(120);
  Statusbar2->setMinimumWidth(120);
  bar->addWidget(Hiddenlabel_L);
  bar->addWidget(Statusbar3);
  bar->addWidget(Statusbar2);
  bar->addWidget(ProgressBar, 1);
}

void TPicDisplay_F::BuildMenus() {
  MainMenu = ui::AddMainMenu(this);
  auto item = [](QMenu* menu, const char* name, const char* caption, std::function<void()> run) {
    return ui::AddMenuItem(menu, name, caption, [run = std::move(run)](ui::MenuItem*) { run(); });
  };
  QMenu* file = ui::AddSubMenu(MainMenu, "&File");
  SaveMenu = item(file, "SaveMenu", "&Save", [this] { SaveMenuClick(); });
  SaveMenu->SetShortCut(ui::ShortCut('S', ui::ssCtrl));
  SaveAsMenu = item(file, "SaveAsMenu", "Save &As", [this] { SaveAsMenuClick(); });
  PrintMenu = item(file, "PrintMenu", "&Print ...", [this] { PrintMenuClick(); });
  PrintSetupMenu = item(file, "PrintSetupMenu", "P&rint Setup ...", [this] { PrintSetupMenuClick(); });
  ExitMenu = item(file, "ExitMenu", "E&xit", [this] { Close(); });

  QMenu* edit = ui::AddSubMenu(MainMenu, "&Edit");
  UndoMenu = item(edit, "UndoMenu", "&Undo", [this] { UndoMenuClick(); });
  UndoMenu->SetShortCut(ui::ShortCut('Z', ui::ssCtrl));
  CopyMenu = item(edit, "CopyMenu", "&Copy", [this] { CopyMenuClick(); });
  CopyMenu->SetShortCut(ui::ShortCut('C', ui::ssCtrl));
  PasteMenu = item(edit, "PasteMenu", "&Paste New Image", [this] { PasteMenuClick(); });
  PasteMenu->SetShortCut(ui::ShortCut('V', ui::ssCtrl));

  QMenu* view = ui::AddSubMenu(MainMenu, "&View");
  ZoomInMenu = item(view, "ZoomInMenu", "Zoom &In", [this] { ZoomInClick(); });
  ZoomOutMenu = item(view, "ZoomOutMenu", "Zoom &Out", [this] { ZoomOutClick(); });
  FitToPageMenu = item(view, "FitToPageMenu", "Fit to &Page",
                       [this] { ImageScrollBox->SetZoomMode(imaging::zmFullPage); });
  OriginalSizeMenu = item(view, "OriginalSizeMenu", "Original &Size",
                          [this] { ImageScrollBox->SetZoomMode(imaging::zmOriginalSize); });
  FitToWidthMenu = item(view, "FitToWidthMenu", "Fit to Page &Width",
                        [this] { ImageScrollBox->SetZoomMode(imaging::zmFitWidth); });
  FitToHeightMenu = item(view, "FitToHeightMenu", "Fit to Page &Height",
                         [this] { ImageScrollBox->SetZoomMode(imaging::zmFitHeight); });
  ViewToolbarMenu = item(view, "ViewToolbarMenu", "&View Toolbar", [this] { ViewToolbarClick(); });
  ViewToolbarMenu->setCheckable(true);
  ViewToolbarMenu->SetChecked(true);

  // The edits go into their menus in table order: Image (flip, rotate),
  // Colors, Effects (shear, then the rest).
  const std::vector<TViewerEdit>& edits = ViewerEdits();
  auto add_edit = [&](QMenu* menu, size_t index) {
    const TViewerEdit& e = edits[index];
    // The handler keeps a reference to the table row, not a copy, so the table that ViewerEdits
    // returns must stay in place for as long as the menu items can be clicked.
    EditItems[index] = item(menu, e.MenuName, e.Caption, [this, &e] { RunEdit(e); });
  };
  // The list gets its full size first because add_edit writes by index. The calls below fill each
  // slot (0 to 15 one by one or in a loop, the rest in the last loop); UpdateMenuState
  // dereferences them all, so a skipped index would leave a null pointer there.
  EditItems.assign(edits.size(), nullptr);
  QMenu* image = ui::AddSubMenu(MainMenu, "Image");
  QMenu* flip = ui::AddSubMenu(image, "&Flip");
  add_edit(flip, 0);
  add_edit(flip, 1);
  QMenu* rotate = ui::AddSubMenu(image, "&Rotate");
  // Rows are placed by position: 2 to 5 are the rotations. Inserting a row earlier in the edit
  // table shifts these numbers and would move commands into the wrong menus.
  for (size_t i = 2; i <= 5; ++i) add_edit(rotate, i);
  ResizePicture1 = item(image, "ResizePicture1", "Resize...", [this] { ResizePicture1Click(); });

  QMenu* colors = ui::AddSubMenu(MainMenu, "&Colors");
  add_edit(colors, 6);
  add_edit(colors, 7);
  ColorConversion1 = item(colors, "ColorConversion1", "Color Conversion...", [this] { ColorConversion1Click(); });

  QMenu* effects = ui::AddSubMenu(MainMenu, "Effec&ts");
  QMenu* shear = ui::AddSubMenu(effects, "She&ar");
  add_edit(shear, 8);
  add_edit(shear, 9);
  add_edit(effects, 10);
  add_edit(effects, 11);
  QMenu* brightness = ui::AddSubMenu(effects, "&Brightness");
  add_edit(brightness, 12);
  add_edit(brightness, 13);
  QMenu* contrast = ui::AddSubMenu(effects, "&Contrast");
  add_edit(contrast, 14);
  add_edit(contrast, 15);
  // Rows added at the end of the table land in Effects without a change here.
  for (size_t i = 16; i < edits.size(); ++i) add_edit(effects, i);
}

// --- Life --------------------------------------------------------------------

void TPicDisplay_F::FormCreate() {
  // An exception while reading or applying the settings is swallowed, so the window still opens
  // and the steps after the block still run.
  try {
    // Without an application object the screen counts as 800 x 600.
    const int screen_w = ui::Application::Exists() ? ui::App().ScreenWidth() : 800;
    const int screen_h = ui::Application::Exists() ? ui::App().ScreenHeight() : 600;
    // With nothing stored, the window starts at (10, 10) and is 10 smaller than the screen each
    // way, so it ends at the right and bottom screen edges: on a screen 1000 wide it is 990 wide.
    SetBounds(settings_.ReadInt("PICD", "Left", 10), settings_.ReadInt("PICD", "Top", 10),
              settings_.ReadInt("PICD", "Width", screen_w - 10), settings_.ReadInt("PICD", "Height", screen_h - 10));
    // A missing entry reads as "1", so the first showing is maximized.
    SetWindowState(settings_.Read("PICD", "Windowstate", "1") == "1" ? ui::wsMaximized : ui::wsNormal);
    const bool toolbar = settings_.Read("PICD", "Toolbar", "T") == "T";
    TopPanel->setVisible(toolbar);
    ViewToolbarMenu->SetChecked(toolbar);
  } catch (...) {
  }
  // The handler captures this form, which is why FormDestroy clears it again.
  if (ui::Application::Exists()) ui::App().OnIdle = [this](bool&) { UpdateMenuState(); };
  // Starts empty, which keeps Undo disabled until the first edit or paste. PasteMenuClick and
  // ApplyTransform use the pointer without a null test.
  UndoPicture = std::make_unique<imaging::TDibGraphic>();
  using imaging::FindDibGraphicClass;
  // Each format is registered only if no class answers for its pattern yet, so opening the viewer
  // again does not register it twice.
  if (!FindDibGraphicClass("*.BMP")) imaging::RegisterBitmapGraphic();
  if (!FindDibGraphicClass("*.ICO")) imaging::RegisterIconGraphic();
  if (!FindDibGraphicClass("*.WMF")) imaging::RegisterMetaFileGraphic();
  ImageScrollBox->SetReadAheadFileName("");
  ImageScrollBox->OnReadWriteProgress = [this](const void*, uint8_t percent) { ShowProgress(percent); };
}

void TPicDisplay_F::FormDestroy() {
  // A failure to write the settings is swallowed, so the clean-up after the block is still done.
  try {
    settings_.Write("PICD", "Toolbar", ViewToolbarMenu->Checked() ? "T" : "F");
    const ui::WindowState state = WindowState();
    if (state == ui::wsMaximized) {
      settings_.Write("PICD", "Windowstate", "1");
    } else if (state == ui::wsNormal) {
      settings_.Write("PICD", "Windowstate", "0");
      settings_.Write("PICD", "Left", base::IntToStr(Left()));
      settings_.Write("PICD", "Top", base::IntToStr(Top()));
      settings_.Write("PICD", "Height", base::IntToStr(Height()));
      settings_.Write("PICD", "Width", base::IntToStr(Width()));
    }
  } catch (...) {
  }
  // The application can outlive this form; an idle call after this point would otherwise run
  // UpdateMenuState on a destroyed object.
  if (ui::Application::Exists()) ui::App().OnIdle = nullptr;
  UndoPicture.reset();
}

void TPicDisplay_F::FormActivate() { PictureModified = false; }

// Runs whenever the application is idle, so the commands that change the picture or the undo copy
// need not switch any item themselves. The states can lag behind the clipboard or the picture
// until the next idle moment, which is why the handlers for copy, paste and undo test again.
void TPicDisplay_F::UpdateMenuState() {
  PasteMenu->SetEnabled(ui::ClipboardHasBitmap());
  const bool picture = !ImageScrollBox->Graphic().IsEmpty();
  CopyMenu->SetEnabled(picture);
  CopyBtn->setEnabled(picture);
  SaveBtn->setEnabled(picture);
  for (ui::MenuItem* m : {PrintMenu, SaveMenu, SaveAsMenu}) m->SetEnabled(picture);
  PrintBtn->setEnabled(picture);
  for (ui::MenuItem* m : EditItems) m->SetEnabled(picture);
  // The undo copy is null before FormCreate and after FormDestroy, and holds no image once it has
  // been used.
  UndoMenu->SetEnabled(UndoPicture && !UndoPicture->IsEmpty());
}

void TPicDisplay_F::ShowProgress(int percent) {
  // Any value from 100 up hides the bar. ApplyTransform relies on this to clear it after a failed
  // edit, when no final progress report may arrive.
  if (percent < 100) {
    ProgressBar->SetPosition(percent);
    ProgressBar->setVisible(true);
  } else {
    ProgressBar->setVisible(false);
  }
}

// --- Opening -----------------------------------------------------------------

void TPicDisplay_F::OpenFolderFile(const std::string& path) {
  // The Tag tells whether the picture was saved since it was opened: 0 here, 1 once SaveToOrigin
  // succeeds.
  SetTag(0);
  // ViewTag 1 makes Save write straight to the path kept in the hidden label.
  ViewTag = 1;
  Hiddenlabel_L->SetCaption(path);
  ImageScrollBox->LoadFromFile(path, 0);
  SetCaption(base::ExtractFileName(path));
}

// ViewTag 2 marks an album picture, and the label joins its origin as "Trees|oak.bmp|".
// SaveToOrigin splits at the first two bars, so neither part may contain one. The stream has no
// name of its own, so the extension of file_name selects the reader.
void TPicDisplay_F::OpenAlbumPicture(const std::string& category, const std::string& file_name,
                                     base::TStream& picture) {
  SetTag(0);
  ViewTag = 2;
  Hiddenlabel_L->SetCaption(category + "|" + file_name + "|");
  ImageScrollBox->LoadFromStreamByExtension(picture, base::ExtractFileExt(file_name), 0);
  SetCaption(base::ExtractFileName(file_name));
}

// Compares the picture with the box's current size, so it needs a loaded picture and a box that
// has been laid out. Both sides must be strictly smaller: in a box of 800 x 600, a picture of 799
// x 599 opens at its original size, one of 800 x 100 as a full page.
void TPicDisplay_F::ChooseOpeningZoom() {
  const imaging::TDibGraphic& g = ImageScrollBox->Graphic();
  const bool fits = g.Width() < ImageScrollBox->width() && g.Height() < ImageScrollBox->height();
  ImageScrollBox->SetZoomMode(fits ? imaging::zmOriginalSize : imaging::zmFullPage);
}

// --- Saving ------------------------------------------------------------------

void TPicDisplay_F::SaveToOrigin() {
  if (ViewTag == 1) {
    ImageScrollBox->SaveToFile(Hiddenlabel_L->Caption());
  } else if (ViewTag == 2) {
    const std::string place = Hiddenlabel_L->Caption();
    const std::string category = place.substr(0, place.find('|'));
    // For "Trees|oak.bmp|" the bars are at 5 and 13, so the category is the first 5 characters and
    // the file name the 7 from position 6. Without any bar the whole text is the category and the
    // file name is empty.
    const size_t first = place.find('|');
    const size_t second = first == std::string::npos ? first : place.find('|', first + 1);
    const std::string file_name =
        first == std::string::npos ? std::string() : place.substr(first + 1, second - first - 1);
    // The picture writes itself in the class it was read with.
    base::TMemoryStream bytes;
    ImageScrollBox->Graphic().SaveToStream(bytes);
    // Built with an explicit length, because picture data can contain zero bytes that would end a
    // C string.
    const std::string data(reinterpret_cast<const char*>(bytes.Memory()), bytes.Bytes().size());
    // The exception reaches SaveMenuClick, which shows its text; returning quietly would mark the
    // picture as saved.
    if (!OnSaveToAlbum) throw base::Exception("No album to save the picture in");
    OnSaveToAlbum(category, file_name, data, imaging::ToQImage(ImageScrollBox->Graphic()));
  } else {
    // A picture with no recorded origin is not written, and it keeps its modified flag.
    return;
  }
  // Reached only when the write did not throw, so a failed save leaves both marks as they were.
  SetTag(1);
  PictureModified = false;
}

// Lets no exception out: a failure ends in a message, and ConfirmSaveChanges learns the outcome
// from PictureModified instead. SetBusyCursor gets false before the work and true on each way out,
// ahead of the message.
void TPicDisplay_F::SaveMenuClick() {
  SetBusyCursor(false);
  try {
    SaveToOrigin();
  } catch (const std::exception& e) {
    SetBusyCursor(true);
    ShowInfo(std::string("The picture was not saved: ") + e.what());
    return;
  } catch (...) {
    SetBusyCursor(true);
    ShowInfo("The picture was not saved.");
    return;
  }
  SetBusyCursor(true);
}

// Tests the class of the graphic being written, not the one on screen, since saving under another
// extension can involve a different class. It adjusts the options or warns, but cannot stop the
// save.
void TPicDisplay_F::ImageScrollBoxBeforeSave(imaging::TDibGraphic& graphic) {
  if (auto* tiff = dynamic_cast<imaging::TTiffGraphic*>(&graphic)) {
    const imaging::TImageFormat f = tiff->ImageFormat();
    // Group 4 encodes only black and white images and JPEG suits true colour, so the 16 and 256
    // level formats get Packbits. JPEG is lossy: saving a true-colour TIFF can alter its pixels
    // slightly.
    tiff->SetCompression(f == imaging::ifTrueColor    ? imaging::tcJPEG
                         : f == imaging::ifBlackWhite ? imaging::tcGroup4
                                                      : imaging::tcPackbits);
    // TIFF leaves here, so the annotation warning below appears only for the other formats.
    return;
  }
  if (!ImageScrollBox->Annotations().empty())
    CenteredMessageDlg("Annotations will not be saved.\n\nAnnotations are only saved with TIFF files.",
                       ui::mtWarning, ui::mbOK, 0);
  if (auto* png = dynamic_cast<imaging::TPngGraphic*>(&graphic)) png->SetInterlaced(true);
}

void TPicDisplay_F::SaveAsMenuClick() {
  // One list feeds the filter text, the preselected row and the target name, so a filter index
  // means the same format in all three.
  const std::vector<TSaveAsEntry> entries = SaveAsEntries();
  ui::SaveDialog dialog;
  dialog.SetFilter(SaveAsFilter(entries));
  dialog.SetFileName(NameWithoutExtension(Caption()));
  dialog.SetFilterIndex(SaveAsFilterIndex(entries, Caption()));
  if (!dialog.Execute(this)) return;
  SaveAsFileName = dialog.FileName();
  // The final name depends on the chosen filter row as well as the typed text. The checks and the
  // save below therefore use target.FileName, not the typed name; otherwise the overwrite question
  // could be about another file.
  const TSaveAsTarget target = SaveAsTargetName(entries, dialog.FilterIndex(), SaveAsFileName);
  if (target.NeedsExtension) {
    CenteredMessageDlg("An extension must be specifed to indicate\n the file format.", ui::mtConfirmation,
                       ui::mbOK, 0);
    return;
  }
  if (base::FileExists(target.FileName) &&
      CenteredMessageDlg("File " + target.FileName + " exists.\n Overwrite ?", ui::mtConfirmation,
                         ui::mbYes | ui::mbNo, 0) != ui::mrYes) {
    return;
  }
  try {
    // Writes a copy elsewhere: the recorded origin, the Tag and PictureModified stay as they are,
    // so closing afterwards still asks about unsaved changes.
    ImageScrollBox->SaveToFile(target.FileName);
  } catch (const std::exception& e) {
    ShowInfo(std::string("The picture was not saved: ") + e.what());
  }
}

// True means the caller may discard the current picture. Closing the question without an answer
// counts as Cancel, and No goes ahead without saving.
bool TPicDisplay_F::ConfirmSaveChanges() {
  if (!PictureModified) return true;
  const int answer = CenteredMessageDlg("Image is not saved. Save it?", ui::mtConfirmation, ui::mbYesNoCancel, 0);
  if (answer == ui::mrCancel || answer == ui::mrNone) return false;
  if (answer == ui::mrYes) {
    SaveMenuClick();
    // A failed save has been shown; the changes stay for another try.
    return !PictureModified;
  }
  return true;
}

// --- Clipboard and undo -------------------------------------------------------

void TPicDisplay_F::CopyMenuClick() {
  if (!ImageScrollBox->Graphic().IsEmpty()) imaging::CopyToClipboard(ImageScrollBox->Graphic());
}

void TPicDisplay_F::PasteMenuClick() {
  // Asked before anything is touched, because the paste replaces the current picture.
  if (!ConfirmSaveChanges()) return;
  // Tested here as well, since the clipboard can change after the last idle update or while the
  // question is open.
  if (!ui::ClipboardHasBitmap()) return;
  imaging::TDibGraphic& picture = ImageScrollBox->Graphic();
  std::unique_ptr<imaging::TDibGraphic> pasted = picture.CreateNew();
  // The paste goes into a separate graphic first. If it throws, the shown picture and the undo
  // copy are both still as they were.
  imaging::PasteFromClipboard(*pasted);
  // Must come before AssignGraphic, which replaces the picture that `picture` refers to.
  UndoPicture->Assign(&picture);
  ImageScrollBox->AssignGraphic(pasted.get());
  PictureModified = true;
  SaveAsFileName.clear();
}

// There is one level of undo and no redo: emptying the copy makes a second call stop at the first
// test. PictureModified stays set, so the restored picture still counts as changed.
void TPicDisplay_F::UndoMenuClick() {
  if (!UndoPicture || UndoPicture->IsEmpty()) return;
  ImageScrollBox->AssignGraphic(UndoPicture.get());
  UndoPicture->FreeImage();
}

// --- Edits -------------------------------------------------------------------

void TPicDisplay_F::ApplyTransform(imaging::TImageTransform& transform) {
  imaging::TDibGraphic& picture = ImageScrollBox->Graphic();
  // The copy serves twice, as the undo state and as the source of the transform. The result goes
  // into a graphic of its own, so the shown picture stays intact until the transform has finished.
  UndoPicture->Assign(&picture);
  std::unique_ptr<imaging::TDibGraphic> result = picture.CreateNew();
  transform.OnProgress = [this](const void*, uint8_t percent) { ShowProgress(percent); };
  try {
    transform.ApplyOnDest(*UndoPicture, *result);
  } catch (const std::bad_alloc&) {
    ShowProgress(100);
    throw base::EOutOfResources("Out of resources");
  } catch (...) {
    ShowProgress(100);
    throw;
  }
  // Only a finished result is shown and marks the picture as modified.
  ImageScrollBox->AssignGraphic(result.get());
  PictureModified = true;
}

// An edit without a prompt caption asks nothing and is made with the value 0. Cancelling the
// prompt, or an exception while its text is converted, happens before ApplyTransform, so the
// picture and the undo copy do not change.
void TPicDisplay_F::RunEdit(const TViewerEdit& edit) {
  double value = 0;
  if (edit.PromptCaption) {
    std::string text = edit.PromptDefault;
    if (!ui::InputQuery(edit.PromptCaption, edit.PromptLabel, text)) return;
    value = base::StrToFloat(text);
  }
  std::unique_ptr<imaging::TImageTransform> transform = edit.Make(value);
  ApplyTransform(*transform);
}

void TPicDisplay_F::ColorConversion1Click() {
  imaging::TImageFormatTransform transform;
  {
    TFormatConversionForm form(this);
    CenterFormOver(form, *this);
    SetFormatChoice(form, ImageScrollBox->Graphic().ImageFormat());
    if (form.ShowModal() != ui::mrOk) return;
    transform.DestFormat = GetFormatChoice(form);
    transform.Quantize = form.QuantizeCB->Checked();
    transform.Dither = form.DitherCB->Checked();
  }
  ApplyTransform(transform);
}

void TPicDisplay_F::ResizePicture1Click() {
  imaging::TResizeTransform transform;
  {
    TResizeForm form(this);
    CenterFormOver(form, *this);
    const imaging::TDibGraphic& picture = ImageScrollBox->Graphic();
    form.WidthFld->SetText(base::IntToStr(picture.Width()));
    form.HeightFld->SetText(base::IntToStr(picture.Height()));
    // The rows of this list must follow the order of TImageFormat, because the row number is
    // converted to and from the enum without a table. The filter list below depends on
    // TResizeFilter in the same way.
    form.DestFormatCB->SetItemIndex(picture.ImageFormat());
    if (form.ShowModal() != ui::mrOk) return;
    transform.Interpolated = form.InterpolatedCB->Checked();
    // Without interpolation the filter and format choices are ignored, and the picture keeps its
    // format.
    if (transform.Interpolated) {
      transform.Filter = static_cast<imaging::TResizeFilter>(form.FilterCB->ItemIndex());
      const int dest = form.DestFormatCB->ItemIndex();
      // A row of -1 means nothing is selected; that row, or the current format, asks for no
      // conversion.
      if (dest >= 0 && dest != picture.ImageFormat()) {
        transform.ChangeFormat = true;
        transform.DestFormat = static_cast<imaging::TImageFormat>(dest);
        // This message only informs: its single button leads on to the resize.
        if (dest == imaging::ifColor16 || dest == imaging::ifColor256)
          CenteredMessageDlg(
              "When converting to 16 or 256 colors it is\nrecommended to use the Color Conversion operation\n"
              "as the Resize operation will not perform color\nquantization.",
              ui::mtWarning, ui::mbOK, 0);
      }
    }
    transform.Width = form.ChosenWidth;
    transform.Height = form.ChosenHeight;
  }
  ApplyTransform(transform);
}

// --- Zoom, keys and wheel -------------------------------------------------------

void TPicDisplay_F::SetZoom(float percent) {
  try {
    ImageScrollBox->SetZoomPercent(percent);
  } catch (...) {
    ImageScrollBox->SetZoomPercent(100);
  }
}

void TPicDisplay_F::ZoomInClick() { SetZoom(ImageScrollBox->ZoomPercent() + 10); }

void TPicDisplay_F::ZoomOutClick() {
  const float p = ImageScrollBox->ZoomPercent();
  // Keeps the zoom from falling below 1%: 50 becomes 40 and 11 becomes 1, while 10.5 or 5 goes
  // straight to 1.
  SetZoom(p >= 11 ? p - 10 : 1);
}

void TPicDisplay_F::ViewToolbarClick() {
  const bool show = !ViewToolbarMenu->Checked();
  TopPanel->setVisible(show);
  ViewToolbarMenu->SetChecked(show);
}

void TPicDisplay_F::ScrollBy(imaging::TViewScrollBar& bar, int delta) {
  // A hidden bar is left alone, so keys and wheel do not move the picture in that direction.
  if (bar.Visible()) bar.SetPosition(bar.Position() + delta);
}

// A key handled here is set to 0 so that it is not processed again; any other key returns early
// and keeps its value.
void TPicDisplay_F::FormKeyDown(int& key, ui::ShiftState) {
  imaging::TViewScrollBar& horz = ImageScrollBox->HorzScrollBar();
  imaging::TViewScrollBar& vert = ImageScrollBox->VertScrollBar();
  switch (key) {
    case ui::VK_LEFT: ScrollBy(horz, -kScrollStep); break;
    case ui::VK_RIGHT: ScrollBy(horz, kScrollStep); break;
    case ui::VK_UP: ScrollBy(vert, -kScrollStep); break;
    case ui::VK_DOWN: ScrollBy(vert, kScrollStep); break;
    case ui::VK_PRIOR: ScrollBy(vert, -kPageStep); break;
    case ui::VK_NEXT: ScrollBy(vert, kPageStep); break;
    case ui::VK_ADD: ZoomInClick(); break;
    case ui::VK_SUBTRACT: ZoomOutClick(); break;
    default: return;
  }
  key = 0;
}

void TPicDisplay_F::FormKeyPress(char& key) {
  // 27 is the Escape character. It is cleared before Close, which may open the question about
  // saving.
  if (key == 27) {
    key = 0;
    Close();
  }
}

void TPicDisplay_F::FormMouseWheel(bool down, ui::ShiftState shift, bool& handled) {
  const int delta = down ? kScrollStep : -kScrollStep;
  // Shift or Ctrl, or both, turns the wheel sideways; one notch down then moves right by 20.
  if (shift & (ui::ssShift | ui::ssCtrl))
    ScrollBy(ImageScrollBox->HorzScrollBar(), delta);
  else
    ScrollBy(ImageScrollBox->VertScrollBar(), delta);
  // Set even when the bar is hidden and nothing moved, so the wheel event goes no further.
  handled = true;
}

// --- Printing ------------------------------------------------------------------

void TPicDisplay_F::PrintSetupMenuClick() { ui::PrinterSetupDialog(this); }

void TPicDisplay_F::PrintMenuClick() {
  TPrintMode_F& dialog = PrintMode_F();
  CenterFormOver(dialog, *this);
  ui::App().ProcessMessages();
  dialog.ShowModal();
  // Only Tag 1 lets printing go on; any other way of leaving the dialog sends nothing to the
  // printer.
  if (dialog.Tag() != 1) return;
  imaging::TDibGraphicPrinter printer(imaging::PrinterDevice());
  // The row number is cast straight to TPrintMode, so the dialog's list must keep the order of the
  // enum. The dialog object still exists after ShowModal, which lets its choices be read here.
  printer.SetPrintMode(static_cast<imaging::TPrintMode>(dialog.Mode_L->ItemIndex()));
  printer.SetWidth(dialog.StoredWidth);
  printer.SetHeight(dialog.StoredHeight);
  printer.SetAutoDocument(true);
  printer.SetTitle("Tarvel Graphic Print");
  printer.Print(ImageScrollBox->Graphic());
}

}  // namespace editor
