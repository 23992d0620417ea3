/*
 * Runs a full-screen picture show from two inputs, the show timer and the keyboard. Both change
 * PictureIndex and then go through DisplayPicture, which wraps the index and hands it to the
 * derived window's ShowEntry. ShowEntry can use the helpers here to load a picture, choose its
 * zoom and fill the caption bar. A second timer takes the advice panel away again. Whether the
 * show is running is held nowhere but in the enabled state of SlideShowTimer.
 */
#include "editor/slide_show_window.h"

#include <QPalette>
#include <QScrollBar>

#include "platform/base/format.h"
#include "platform/base/fs.h"
#include "platform/base/stream.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "platform/ui/input_events.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen_cursor.h"

namespace editor {

// With 20 pictures, 23 gives 0 and -3 gives 19. With a count of 0 the result is 0 or -1, neither
// of them a valid index, so the caller must still check the range.
int WrapSlideIndex(int index, int count) {
  if (index < 0) index = count - 1;
  if (index > count - 1) index = 0;
  return index;
}

imaging::TZoomMode SlideZoomFor(int picture_width, int picture_height, int window_width,
                                int window_height) {
  // Both comparisons are strict: in a 1920 by 1080 window an 800 by 600 picture keeps its size,
  // while one of exactly 1920 by 1080, or of 800 by 1200, gets the full-page mode.
  return picture_width < window_width && picture_height < window_height ? imaging::zmOriginalSize
                                                                        : imaging::zmFullPage;
}

std::string SlidePageText(int index, int count) {
  // The index counts from 0 and the text from 1. The two blanks hold the right-justified text off
  // the window's edge.
  return base::IntToStr(index + 1) + " of " + base::IntToStr(count) + "  ";
}

namespace {

void PaintBlack(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, Qt::black);
  palette.setColor(QPalette::Base, Qt::black);
  widget->setPalette(palette);
  // Without this Qt would not fill the widget's background from the palette just set.
  widget->setAutoFillBackground(true);
}

ui::Label* KeyLabel(QWidget* parent, const std::string& text, int left, int top, bool bold) {
  auto* label = new ui::Label(parent, text);
  label->setGeometry(left, top, bold ? 90 : 170, 16);
  if (bold) label->setFont(ui::MakeFont("Arial", -11, ui::fsBold));
  return label;
}

}  // namespace

TSlideShowWindow::TSlideShowWindow(int first_tick_interval)
    : first_tick_interval_(first_tick_interval) {
  SetBorderStyle(ui::bsNone);
  SetBorderIcons(0);
  SetColor(ui::clBlack);
  SetFont(ui::MakeFont("Arial", -11));
  SetKeyPreview(true);

  SlideImage = new imaging::TImageScrollBox(this);
  SlideImage->SetZoomMode(imaging::zmFullPage);
  SlideImage->SetCentered(true);
  SlideImage->HorzScrollBar().SetVisible(false);
  SlideImage->VertScrollBar().SetVisible(false);
  SlideImage->setFrameShape(QFrame::NoFrame);
  // The view must not take the focus, or its scroll area could use the arrow keys for scrolling
  // before the window steps through the pictures.
  SlideImage->setFocusPolicy(Qt::NoFocus);
  PaintBlack(SlideImage);
  PaintBlack(SlideImage->viewport());
  ui::SetControlCursor(SlideImage, ui::crCross);
  SlideImage->setVisible(false);

  DisplayPanel = new ui::Panel(this);
  DisplayPanel->setGeometry(3, 2, 276, 124);
  DisplayPanel->SetColor(ui::clBtnFace);
  Label1 = new ui::Label(DisplayPanel, "Slide show is now enabled");
  Label1->setGeometry(4, 8, 268, 18);
  Label1->SetAlignment(ui::taCenter);
  Label1->setFont(ui::MakeFont("Arial", -13, ui::fsBold));
  Label1->SetFontColor(ui::clGreen);
  KeyLabel(DisplayPanel, "Esc Key :", 8, 40, true);
  KeyLabel(DisplayPanel, "Close slide display", 100, 40, false);
  KeyLabel(DisplayPanel, "Space Bar :", 8, 64, true);
  KeyLabel(DisplayPanel, "Enables or disables slide show", 100, 64, false);
  KeyLabel(DisplayPanel, "Arrows Keys :", 8, 88, true);
  // This text is too long for the usual 170 by 16 label, so the label is made two lines high.
  KeyLabel(DisplayPanel, "Navigate pictures also disables slideshow", 100, 88, false)
      ->setGeometry(100, 88, 172, 32);
  DisplayPanel->setVisible(false);

  Caption_P = new ui::Panel(this);
  Caption_P->SetColor(ui::clBtnFace);
  Caption_L = new ui::Label(Caption_P);
  Caption_L->SetAlignment(ui::taCenter);
  PageNo_L = new ui::Label(Caption_P);
  PageNo_L->SetAlignment(ui::taRightJustify);
  FileDate_L = new ui::Label(Caption_P);
  FileDate_L->SetAlignment(ui::taLeftJustify);
  // The three labels share one rectangle across the whole bar and differ in alignment; an opaque
  // one would cover those beneath it.
  for (ui::Label* label : {Caption_L, PageNo_L, FileDate_L}) label->SetTransparent(true);
  Caption_P->setVisible(false);

  SlideShowTimer = new ui::Timer(this, first_tick_interval_, false);
  SlideShowTimer->OnTimer = [this](ui::Timer*) { SlideShowTimerTimer(); };
  HideCaptionTimer = new ui::Timer(this, kAdviceMilliseconds, false);
  HideCaptionTimer->OnTimer = [this](ui::Timer*) { HideCaptionTimerTimer(); };

  Input().OnKeyDown = [this](QWidget*, int& key, ui::ShiftState) { FormKeyDown(key); };
  Input().OnKeyPress = [this](QWidget*, char& key) { FormKeyPress(key); };
  OnResize = [this](ui::Form*) {
    // The view fills the window; the caption bar lies over its bottom.
    const int w = ClientWidth(), h = ClientHeight();
    SlideImage->setGeometry(0, 0, w, h);
    Caption_P->setGeometry(0, h - 18, w, 18);
    for (ui::Label* label : {Caption_L, PageNo_L, FileDate_L}) label->setGeometry(0, 0, w, 18);
  };
}

void TSlideShowWindow::SlideShowTimerTimer() {
  // The timer is off while a picture loads, because ShowPictureBytes processes messages and a
  // further tick could otherwise arrive in the middle of this one.
  SlideShowTimer->SetEnabled(false);
  // A tick counts as the first for as long as the interval equals the marker. FirstTick therefore
  // has to set another interval, or the next tick would start the show over instead of advancing.
  if (SlideShowTimer->Interval() == first_tick_interval_) {
    if (!FirstTick()) return;
  } else {
    ++PictureIndex;
  }
  DisplayPicture();
  // Enabling comes last, so loading time is not taken from the picture's display time. It is
  // reached after a failed picture too, since DisplayPicture lets no exception out.
  SlideShowTimer->SetEnabled(true);
}

void TSlideShowWindow::DisplayPicture() {
  PictureIndex = WrapSlideIndex(PictureIndex, Count());
  try {
    // Still needed after wrapping, for an empty list. After a failure PictureIndex stays on the
    // entry that failed, so the next tick or key moves on from there.
    if (PictureIndex < 0 || PictureIndex >= Count()) return;
    ShowEntry(PictureIndex);
  } catch (...) {
    // A picture that cannot be shown is skipped; the screen keeps what it had.
  }
}

void TSlideShowWindow::ChooseZoom() {
  const imaging::TDibGraphic& picture = SlideImage->Graphic();
  // Needs the size of the loaded picture, so it must run after the load.
  SlideImage->SetZoomMode(SlideZoomFor(picture.Width(), picture.Height(), Width(), Height()));
}

void TSlideShowWindow::ShowPictureBytes(const std::string& bytes, const std::string& file_name) {
  base::TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  stream.Seek(0, base::TSeekOrigin::soBeginning);
  SlideImage->Clear();
  SlideImage->SetZoomMode(imaging::zmFullPage);
  // The extension of the name selects the picture format; the file itself is not opened.
  SlideImage->LoadFromStreamByExtension(stream, base::ExtractFileExt(file_name), 0);
  ChooseZoom();
  if (!SlideImage->isVisible()) SlideImage->setVisible(true);
  // Lets the new picture be painted at once. Waiting keys and timer events are handled here as
  // well, so other handlers can run before this call returns.
  ui::App().ProcessMessages();
}

void TSlideShowWindow::ShowPictureFile(const std::string& file_name) {
  SlideImage->Clear();
  SlideImage->SetZoomMode(imaging::zmFullPage);
  SlideImage->LoadFromFile(file_name, 0);
  ChooseZoom();
  if (!SlideImage->isVisible()) SlideImage->setVisible(true);
}

// Sets the texts only; showing Caption_P is left to the caller.
void TSlideShowWindow::ShowCaptionBar(const AList& entry, int index, int count) {
  Caption_L->SetCaption(entry.Caption);
  PageNo_L->SetCaption(SlidePageText(index, count));
  FileDate_L->SetCaption("  " + base::DateToStr(entry.PicDate));
}

void TSlideShowWindow::ClearCaptionBar() {
  for (ui::Label* label : {Caption_L, PageNo_L, FileDate_L}) label->SetCaption("");
}

// Leaves the timer off, so the show stays paused until Space. Among 20 pictures, ten forward from
// index 15 makes 25 and wraps to 0; ten back from 4 makes -6 and wraps to 19.
void TSlideShowWindow::Step(int delta) {
  SlideShowTimer->SetEnabled(false);
  PictureIndex += delta;
  DisplayPicture();
}

void TSlideShowWindow::ToggleTimer() {
  if (SlideShowTimer->Enabled()) {
    DisplayMessage(2);
    SlideShowTimer->SetEnabled(false);
  } else {
    DisplayMessage(1);
    // The tick handler is called directly because it advances, shows the picture and enables the
    // timer itself.
    SlideShowTimerTimer();
  }
}

void TSlideShowWindow::FormKeyDown(int& key) {
  const int pressed = key;
  if (pressed >= ui::VK_F1 && pressed <= ui::VK_F12) {
    if (!FunctionKey()) return;
  } else if (pressed == ui::VK_SHIFT || pressed == ui::VK_CONTROL || pressed == ui::VK_MENU) {
    Close();
  } else if (pressed == ui::VK_SPACE) {
    ToggleTimer();
  } else if (pressed == ui::VK_LEFT || pressed == ui::VK_UP) {
    Step(-1);
  } else if (pressed == ui::VK_RIGHT || pressed == ui::VK_DOWN) {
    Step(1);
  } else if (pressed == ui::VK_PRIOR) {
    Step(-10);
  } else if (pressed == ui::VK_NEXT) {
    Step(10);
  } else {
    return;
  }
  // A zero key marks the key as used up. The branches that return earlier leave it unchanged for
  // others to handle.
  key = 0;
}

void TSlideShowWindow::FormKeyPress(char& key) {
  // 27 is the Escape character, which is handled here and not in FormKeyDown.
  if (key != 27) return;
  key = 0;
  Close();
}

void TSlideShowWindow::DisplayMessage(int kind) {
  if (!AdviceWanted()) return;
  // Switching the timer off and on again restarts its seven seconds, so a second message is not
  // cut short by the time the first had already used.
  HideCaptionTimer->SetEnabled(false);
  if (kind == 1) {
    Label1->SetFontColor(ui::clGreen);
    Label1->SetCaption("Slide show is now enabled");
  } else {
    Label1->SetFontColor(ui::clRed);
    Label1->SetCaption("Slide show is now disabled");
  }
  DisplayPanel->setVisible(true);
  DisplayPanel->raise();
  HideCaptionTimer->SetEnabled(true);
}

void TSlideShowWindow::HideCaptionTimerTimer() {
  DisplayPanel->setVisible(false);
  HideCaptionTimer->SetEnabled(false);
}

void TSlideShowWindow::ResetWindow() {
  // Stopped first, so that no tick refills what is emptied below. PictureIndex and the timer's
  // interval are not reset, so a show that is to begin with FirstTick again needs the marker
  // interval set anew.
  SlideShowTimer->SetEnabled(false);
  HideCaptionTimer->SetEnabled(false);
  Caption_P->setVisible(false);
  ClearCaptionBar();
  SlideImage->Clear();
  DisplayPanel->setVisible(false);
  ui::SetScreenCursor(ui::crDefault);
}

}  // namespace editor
