// The mouse modes of the picture view: TMouseHandler, the base every mode
// derives from, and TDragMouseHandler, which moves the picture with a hand.
//
// Coordinates are those of the control the event came from: the inner
// image for events over the picture (it moves with the scroll positions, so
// the picture follows the hand), the view for the rest.
#pragma once

#include <string>

#include "platform/ui/input_events.h"
#include "platform/ui/keys.h"

class QPainter;

namespace imaging {

class TImageScrollBox;

class TMouseHandler {
 public:
  explicit TMouseHandler(TImageScrollBox& view) : view_(view) {}
  virtual ~TMouseHandler() = default;
  TMouseHandler(const TMouseHandler&) = delete;
  TMouseHandler& operator=(const TMouseHandler&) = delete;

  TImageScrollBox& View() const { return view_; }
  bool Pressed() const { return pressed_; }

  // Around every rebuild of the view's display.
  virtual void BeforeRedraw() {}
  virtual void AfterRedraw() {}
  virtual void MouseDown(ui::MouseButton button, ui::ShiftState shift, int x, int y);
  virtual void MouseUp(ui::MouseButton button, ui::ShiftState shift, int x, int y);
  virtual void MouseMove(ui::ShiftState shift, int x, int y);

  // What the view asks of the modes that have it. Objects painted with the
  // picture: the painter works on a copy of the display copy, so raster
  // operations see the picture's pixels.
  virtual bool PaintsOverPicture() const { return false; }
  virtual void PaintOverPicture(QPainter&) {}
  // A mode that holds the view's annotation text as marks while it lasts.
  virtual bool HoldsAnnotations() const { return false; }
  virtual void WriteAnnotations(std::string&) {}
  virtual void ReadAnnotations(const std::string&) {}
  // Before the picture is replaced or cleared.
  virtual void HideBand() {}

 protected:
  bool pressed_ = false;

 private:
  TImageScrollBox& view_;
};

// Drags the scroll positions while the left (or middle) button is down over
// a picture larger than the client area. The closed hand shows as the
// screen cursor during the drag; on release the cursor that was there before
// comes back, unless someone else changed it meanwhile.
class TDragMouseHandler : public TMouseHandler {
 public:
  explicit TDragMouseHandler(TImageScrollBox& view);

  void MouseDown(ui::MouseButton button, ui::ShiftState shift, int x, int y) override;
  void MouseUp(ui::MouseButton button, ui::ShiftState shift, int x, int y) override;
  void MouseMove(ui::ShiftState shift, int x, int y) override;

 private:
  int press_x_ = 0;
  int press_y_ = 0;
  int saved_cursor_ = 0;
};

}  // namespace imaging
