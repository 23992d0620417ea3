#include "imaging/qt/paint_overlay.h"

#include <QEvent>
#include <QPainter>

namespace imaging {

TPaintOverlay::TPaintOverlay(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(Parent->rect());
  Parent->installEventFilter(this);
  raise();
  show();
}

bool TPaintOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return false;
}

void TPaintOverlay::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(painter);
}

void DrawDottedFrame(QPainter& Painter, const QRect& Rect) {
  Painter.save();
  Painter.setBrush(Qt::NoBrush);
  Painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
  Painter.drawRect(Rect.normalized().adjusted(0, 0, -1, -1));
  Painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  Painter.drawRect(Rect.normalized().adjusted(0, 0, -1, -1));
  Painter.restore();
}

}  // namespace imaging
