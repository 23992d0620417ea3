// Containers and passive controls: panel, group box, shape, image, status
// bar with panels, progress bar and scroll box.
#pragma once

#include <string>
#include <vector>

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>

#include "platform/ui/color.h"

namespace ui {

class Panel : public QFrame {
  Q_OBJECT

 public:
  explicit Panel(QWidget* parent = nullptr);
  void SetColor(ui::Color color);
  void SetBevel(bool raised) { setFrameShape(raised ? QFrame::Panel : QFrame::NoFrame); }
};

class GroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit GroupBox(QWidget* parent = nullptr, const std::string& caption = "")
      : QGroupBox(QString::fromStdString(caption), parent) {}
};

// A rectangle with a pen and a brush; by default white, outlined in black.
class Shape : public QWidget {
  Q_OBJECT

 public:
  explicit Shape(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetBrushColor(ui::Color color) { brush_ = color; update(); }
  void SetPenColor(ui::Color color) { pen_ = color; update(); }
  void SetPenWidth(int width) { pen_width_ = width; update(); }
  ui::Color BrushColor() const { return brush_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ui::Color brush_ = clWhite;
  ui::Color pen_ = clBlack;
  int pen_width_ = 1;
};

// A picture drawn at its size from the top left, or stretched, or centred.
class Image : public QWidget {
  Q_OBJECT

 public:
  explicit Image(QWidget* parent = nullptr) : QWidget(parent) {}
  const QPixmap& Picture() const { return picture_; }
  void SetPicture(const QPixmap& picture) { picture_ = picture; update(); }
  void ClearPicture() { SetPicture(QPixmap()); }
  bool Empty() const { return picture_.isNull(); }
  void SetStretch(bool stretch) { stretch_ = stretch; update(); }
  void SetCenter(bool center) { center_ = center; update(); }
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
  bool stretch_ = false;
  bool center_ = false;
  int tag_ = 0;
};

// A status bar made of panels of fixed widths; the last one takes the rest.
class StatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusBar(QWidget* parent = nullptr);
  int AddPanel(int width, Qt::Alignment alignment = Qt::AlignLeft);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  std::string PanelText(int index) const;
  void SetPanelText(int index, const std::string& text);
  int PanelWidth(int index) const;
  void SetPanelWidth(int index, int width);

 private:
  std::vector<QLabel*> panels_;
};

class ProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit ProgressBar(QWidget* parent = nullptr) : QProgressBar(parent) { setRange(0, 100); }
  int Position() const { return value(); }
  void SetPosition(int position) { setValue(position); }
};

// Panes side by side with a bar between them that the user drags; no pane
// becomes smaller than MinSize pixels.
class Splitter : public QSplitter {
  Q_OBJECT

 public:
  explicit Splitter(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);
  void AddPane(QWidget* pane, int size);
  int MinSize() const { return min_size_; }
  void SetMinSize(int size);

 private:
  int min_size_ = 30;
};

class ScrollBox : public QScrollArea {
  Q_OBJECT

 public:
  explicit ScrollBox(QWidget* parent = nullptr);
  // The surface the child controls are placed on.
  QWidget* Surface() const { return widget(); }
};

}  // namespace ui
