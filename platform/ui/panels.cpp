/*
 * Implements simple containers and self-painted controls on top of Qt widgets. Shape and Image
 * draw from their stored fields on each paint event. The status bar addresses its labels by index
 * through panels_, and the splitter applies one minimum size to its panes.
 */
#include "platform/ui/panels.h"

#include <QPainter>

#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace ui {

Panel::Panel(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void Panel::SetColor(ui::Color color) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(color));
  setPalette(pal);
  // Without this a child widget does not fill its background with the Window colour.
  setAutoFillBackground(true);
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setBrush(ToQColor(brush_));
  // A QPen of width 0 would still draw a one-pixel line, so NoPen is chosen instead.
  painter.setPen(pen_width_ > 0 ? QPen(ToQColor(pen_), pen_width_) : QPen(Qt::NoPen));
  // Keeps the outline inside the widget: at width 100 and pen 3 the rectangle is 100 - 1 - 2 = 97
  // wide, and the pen adds 3.
  const int inset = pen_width_ / 2;
  painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

void Image::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  if (stretch_) {
    painter.drawPixmap(rect(), picture_);
  } else if (center_) {
    // A larger picture gets a negative offset and is cropped on both sides: 140 in 100 starts at
    // -20. Stretching takes precedence over centring.
    painter.drawPixmap((width() - picture_.width()) / 2, (height() - picture_.height()) / 2, picture_);
  } else {
    painter.drawPixmap(0, 0, picture_);
  }
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

int StatusBar::AddPanel(int width, Qt::Alignment alignment) {
  auto* panel = new QLabel(this);
  panel->setAlignment(alignment | Qt::AlignVCenter);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  panel->setFixedWidth(width);
  addPermanentWidget(panel);
  // Panels are only appended, so an index stays valid; the labels belong to the status bar.
  panels_.push_back(panel);
  return PanelCount() - 1;
}

std::string StatusBar::PanelText(int index) const {
  if (index < 0 || index >= PanelCount())
    throw base::Exception("List index out of bounds (" + base::IntToStr(index) + ")");
  return panels_[static_cast<size_t>(index)]->text().toStdString();
}

void StatusBar::SetPanelText(int index, const std::string& text) {
  PanelText(index);  // checks the index
  panels_[static_cast<size_t>(index)]->setText(QString::fromStdString(text));
}

int StatusBar::PanelWidth(int index) const {
  // Called for its exception on a bad index, since the access below is unchecked.
  PanelText(index);
  return panels_[static_cast<size_t>(index)]->width();
}

void StatusBar::SetPanelWidth(int index, int width) {
  PanelText(index);
  panels_[static_cast<size_t>(index)]->setFixedWidth(width);
}

Splitter::Splitter(QWidget* parent, Qt::Orientation orientation) : QSplitter(orientation, parent) {
  // Otherwise a pane could be dragged shut despite its minimum size.
  setChildrenCollapsible(false);
}

void Splitter::AddPane(QWidget* pane, int size) {
  addWidget(pane);
  // Repeated for each added pane so that the new one gets the minimum too.
  SetMinSize(min_size_);
  QList<int> sizes = this->sizes();
  // The pane was added last, so its size is the last entry. Qt scales the sizes if their sum does
  // not fit the splitter.
  sizes.back() = size;
  setSizes(sizes);
}

void Splitter::SetMinSize(int size) {
  min_size_ = size;
  for (int i = 0; i < count(); ++i) {
    if (orientation() == Qt::Horizontal) {
      widget(i)->setMinimumWidth(size);
    } else {
      widget(i)->setMinimumHeight(size);
    }
  }
}

ScrollBox::ScrollBox(QWidget* parent) : QScrollArea(parent) {
  setWidget(new QWidget);
  // The surface keeps its own size, and scroll bars appear when it exceeds the viewport.
  setWidgetResizable(false);
}

}  // namespace ui
