// TPaintOverlay: a transparent child that covers its parent and paints
// whatever its OnPaint draws over it. The parent's pixels stay untouched:
// erasing what the overlay drew is an update of the overlay. Mouse events
// pass through it to the parent.
#pragma once

#include <functional>

#include <QWidget>

namespace imaging {

class TPaintOverlay : public QWidget {
 public:
  explicit TPaintOverlay(QWidget* parent);

  std::function<void(QPainter& painter)> OnPaint;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// A dotted rectangle outline that shows on light and dark pixels alike:
// black dots with white between them. The outline covers the pixels of
// rect's edges (right and bottom inclusive).
void DrawDottedFrame(QPainter& painter, const QRect& rect);

}  // namespace imaging
