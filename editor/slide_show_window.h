// The full-screen show window of both programs: a black picture view, the
// advice panel, the caption bar, the show timer and the keyboard.
//
// The show timer's first tick is told from the later ones by its interval:
// the window arms it with a marker interval (the editor 20 ms, the player
// 299 ms) that no later interval takes, since a later one is the seconds
// per picture times 1000.
//
// States and what moves between them:
//   Running  --Space (advice 2), an arrow or page key--> Paused
//   Paused   --Space (advice 1): one picture forward at once--> Running
//   either   --F1..F12 (only where FunctionKey is handled)--> the options,
//              and back with the timer as it was
//   either   --Esc, Shift, Ctrl, Alt--> Closed
// The derived window supplies the pictures (Count, ShowEntry) and the first
// tick; everything else is here.
#pragma once

#include <string>

#include "editor/shared/picture_list.h"
#include "imaging/qt/image_scroll_box.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/panels.h"
#include "platform/ui/timer.h"

namespace editor {

// Index wrapping of the show: below 0 goes to the last picture, past the
// last to the first; it goes to the far end, it is not a remainder.
int WrapSlideIndex(int index, int count);
// A picture smaller than the window in both directions is shown at its own
// size, any other is scaled to fit.
imaging::TZoomMode SlideZoomFor(int picture_width, int picture_height, int window_width,
                                int window_height);
// The caption bar's page text: "3 of 20" and two blanks.
std::string SlidePageText(int index, int count);

class TSlideShowWindow : public ui::Form {
 public:
  explicit TSlideShowWindow(int first_tick_interval);

  static constexpr int kAdviceMilliseconds = 7000;

  imaging::TImageScrollBox* SlideImage;
  ui::Panel* DisplayPanel;
  ui::Label* Label1;
  ui::Panel* Caption_P;
  ui::Label* Caption_L;
  ui::Label* PageNo_L;
  ui::Label* FileDate_L;
  ui::Timer* SlideShowTimer;
  ui::Timer* HideCaptionTimer;

  int PictureIndex = 0;

  int FirstTickInterval() const { return first_tick_interval_; }
  void SlideShowTimerTimer();
  void FormKeyDown(int& key);
  void FormKeyPress(char& key);
  // Wraps PictureIndex, then shows that entry; every failure keeps the
  // screen as it was.
  void DisplayPicture();
  // Kind 1: "Slide show is now enabled" in green; 2: "... disabled" in red.
  void DisplayMessage(int kind);
  void HideCaptionTimerTimer();

 protected:
  virtual int Count() const = 0;
  // The first tick's work after the timer is disabled; sets PictureIndex.
  // False ends the show's ticking: nothing is shown, the timer stays off.
  virtual bool FirstTick() = 0;
  // Shows the entry at a valid index; may raise.
  virtual void ShowEntry(int index) = 0;
  virtual bool AdviceWanted() = 0;
  // F1..F12; false leaves the key alone.
  virtual bool FunctionKey() { return false; }

  // The picture of a file name's extension from its stored bytes, zoomed by
  // SlideZoomFor; the view is cleared first.
  void ShowPictureBytes(const std::string& bytes, const std::string& file_name);
  void ShowPictureFile(const std::string& file_name);
  void ShowCaptionBar(const AList& entry, int index, int count);
  void ClearCaptionBar();
  // The timers stopped, the bar, the view and the panel emptied, the
  // screen cursor back to the default.
  void ResetWindow();

 private:
  void ChooseZoom();
  void Step(int delta);
  void ToggleTimer();

  const int first_tick_interval_;
};

}  // namespace editor
