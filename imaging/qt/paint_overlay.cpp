/*
 * Keeps a see-through child widget the size of its parent and lets a callback paint on it; a
 * helper draws a frame visible on any background.
 */
#include "imaging/qt/paint_overlay.h"

#include <QEvent>
#include <QPainter>

namespace imaging {

TPaintOverlay::TPaintOverlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(parent->rect());
  parent->installEventFilter(this);
  raise();
  show();
}

bool TPaintOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  // False lets the parent still handle its own event.
  return false;
}

void TPaintOverlay::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(painter);
}

void DrawDottedFrame(QPainter& painter, const QRect& rect) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
  // A one pixel pen covers one pixel more than the rectangle's size, hence the -1.
  painter.drawRect(rect.normalized().adjusted(0, 0, -1, -1));
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.drawRect(rect.normalized().adjusted(0, 0, -1, -1));
  painter.restore();
}

}  // namespace imaging
