/*
 * A push button that paints its colour as a swatch and opens a colour dialog when clicked. Choose
 * fires OnChange after an accepted choice, even of the same colour; SetColor by itself only
 * repaints.
 */
#include "platform/ui/color_button.h"

#include <QColorDialog>
#include <QPainter>

#include "platform/ui/guard.h"

namespace ui {

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) {
  QObject::connect(this, &QPushButton::clicked, this, [this] { Guard([this] { Choose(); }); });
}

void ColorButton::SetColor(ui::Color color) {
  color_ = color;
  update();
}

bool ColorButton::Choose() {
  const QColor picked = QColorDialog::getColor(ToQColor(color_), window(), QString(),
                                               QColorDialog::DontUseNativeDialog);
  // A cancelled dialog returns an invalid colour.
  if (!picked.isValid()) return false;
  SetColor(FromQColor(picked));
  Fire(OnChange, this);
  return true;
}

void ColorButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  QPainter painter(this);
  const QRect swatch = rect().adjusted(5, 5, -5, -5);
  painter.fillRect(swatch, ToQColor(color_));
  painter.setPen(palette().color(QPalette::ButtonText));
  // drawRect's outline extends one pixel past the given size, hence the smaller rectangle.
  painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

}  // namespace ui
