// TQuickSelectMouseHandler: while the left button is held a dotted rectangle
// follows the mouse over the shown picture; on release the part of the
// display copy inside it (the scaled true-colour copy, not the picture
// itself) goes to the view's OnQuickSelect as a temporary picture, with the
// rectangle: left() and top() its first pixel, right() and bottom() one past
// its last (the crop's margins are taken from them). The handler frees the
// picture afterwards: OnQuickSelect copies what it keeps.
//
// Coordinates are those of the display copy (the picture widget's). Nothing
// happens in a Centered view. An overlay of the picture widget paints the
// rectangle; erasing it is an update.
#pragma once

#include <QPoint>
#include <QPointer>

#include "imaging/qt/mouse_handlers.h"
#include "imaging/qt/paint_overlay.h"

namespace imaging {

class TQuickSelectMouseHandler : public TMouseHandler {
 public:
  explicit TQuickSelectMouseHandler(TImageScrollBox& view);
  ~TQuickSelectMouseHandler() override;

  void MouseDown(ui::MouseButton button, ui::ShiftState shift, int x, int y) override;
  void MouseMove(ui::ShiftState shift, int x, int y) override;
  void MouseUp(ui::MouseButton button, ui::ShiftState shift, int x, int y) override;

 private:
  QPointer<TPaintOverlay> overlay_;
  QPoint start_;
  QPoint end_;
};

}  // namespace imaging
