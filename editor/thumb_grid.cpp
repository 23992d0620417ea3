/*
 * Lays out and paints a page of thumbnails and puts it in a scrolling panel with a wallpaper. A
 * geometry value holds all the arithmetic; painting, hit testing and partial repaints share it, so
 * what is drawn and what is clicked agree. Cells count from 1, row by row, and 0 means no cell.
 * CreatePictures sets geometry and cell storage together and comes first, since until then there
 * is no cell to fill. The scroller owns no cells: it supplies the grid's background and asks it to
 * repaint when that changes.
 */
#include "editor/thumb_grid.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>

#include "platform/ui/menus.h"

namespace editor {

// Each cell is the thumbnail plus 20 pixels, and 20 more are kept free beside the list. The
// division drops any part cell, so a narrow screen can give 0: (200 - 160) / 100.
int PicturesPerPageWidth(int screen_width, int list_width, int thumb_width) {
  return (screen_width - (list_width + 20)) / (thumb_width + 20);
}

int PicturesPerPageHeight(int screen_height, int thumb_height) {
  return (screen_height - 120) / (thumb_height + 25);
}

// Centres the block of cells in the space beside the list. A block too large for that starts at 30
// instead, so its first cells stay in view and the rest is reached by scrolling.
TGridGeometry LayoutGrid(int screen_width, int screen_height, int list_width, int thumb_width,
                         int thumb_height, int across, int down) {
  TGridGeometry g;
  g.ThumbWidth = thumb_width;
  g.ThumbHeight = thumb_height;
  g.Across = across;
  g.Down = down;
  // 64-bit: counts from a settings file may be large.
  const int64_t x0 =
      (int64_t{screen_width} - list_width - int64_t{thumb_width + 20} * across) / 2;
  g.X0 = x0 < 1 ? 30 : static_cast<int>(x0);
  const int64_t tall = int64_t{thumb_height + 25} * down;
  // The test reserves 120 but the centring only 100, so a block that fits starts at least 10
  // pixels down.
  g.Y0 = screen_height - 120 > tall ? static_cast<int>((screen_height - 100 - tall) / 2) : 30;
  return g;
}

QRect TGridGeometry::FrameRect(int cell) const {
  // The max keeps a geometry without columns from dividing by zero. With 8 across, cell 9 becomes
  // row 1, column 0.
  const int r = (cell - 1) / std::max(Across, 1);
  const int c = (cell - 1) % std::max(Across, 1);
  return QRect(X0 + c * (ThumbWidth + 20), Y0 + r * (ThumbHeight + 25), ThumbWidth + 20,
               ThumbHeight + 25);
}

QRect TGridGeometry::ThumbRect(int cell) const {
  const QRect f = FrameRect(cell);
  return QRect(f.x() + 10, f.y() + 5, ThumbWidth, ThumbHeight);
}

QRect TGridGeometry::CaptionRect(int cell, int caption_height) const {
  const QRect f = FrameRect(cell);
  return QRect(f.x() + 5, f.y() + ThumbHeight + 10, ThumbWidth + 10, caption_height);
}

// A strip of 7 pixels between thumbnail and caption that shares one pixel row with each: for a
// frame at 19 and a height of 80 it spans rows 103 to 109, where the thumbnail ends at 103 and the
// caption begins at 109.
QRect TGridGeometry::NotesRect(int cell) const {
  const QRect f = FrameRect(cell);
  return QRect(f.x() + 10, f.y() + ThumbHeight + 4, ThumbWidth, 7);
}

int TGridGeometry::CellAt(int x, int y) const {
  // Points left of or above the block must go before the division: it truncates towards zero, so
  // -1 / 100 would land in column 0.
  if (CellCount() == 0 || x < X0 || y < Y0) return 0;
  const int c = (x - X0) / (ThumbWidth + 20);
  const int r = (y - Y0) / (ThumbHeight + 25);
  if (c >= Across || r >= Down) return 0;
  return r * Across + c + 1;
}

// Stricter than CellAt: the frame's border and the caption area do not count.
int TGridGeometry::ThumbCellAt(int x, int y) const {
  const int cell = CellAt(x, y);
  return cell != 0 && ThumbRect(cell).contains(x, y) ? cell : 0;
}

QSize TGridGeometry::Extent() const {
  if (CellCount() == 0) return QSize(0, 0);
  return QSize(X0 + Across * (ThumbWidth + 20) + 30, Y0 + Down * (ThumbHeight + 25) + 30);
}

TThumbGrid::TThumbGrid(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background before a paint event, so paintEvent has to cover the whole
  // dirty area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TThumbGrid::CreatePictures(const TGridGeometry& geometry) {
  geometry_ = geometry;
  // Old pictures and selection go, and the caption layouts are sized to match, as both are indexed
  // by cell - 1.
  cells_.assign(static_cast<size_t>(geometry.CellCount()), Cell{});
  caption_layouts_.assign(cells_.size(), TCaptionLayout{});
  const QSize extent = geometry.Extent();
  setMinimumSize(extent);
  // The grid is only ever enlarged here; a smaller page keeps the present size.
  resize(std::max(extent.width(), width()), std::max(extent.height(), height()));
  update();
}

void TThumbGrid::CreatePicture(int cell, const QImage& thumb, const std::string& caption,
                               bool notes) {
  if (cell < 1 || cell > CellCount()) return;
  // Selected is left alone, so filling a cell that is already selected keeps its frame.
  Cell& c = cells_[cell - 1];
  c.Filled = true;
  c.Thumb = thumb;
  c.Caption = caption;
  c.Notes = notes;
  UpdateCell(cell);
}

void TThumbGrid::ClearImages() {
  // Resets the selection too. The caption layouts stay, which is harmless because DrawCaption
  // compares text and font before using one.
  for (Cell& c : cells_) c = Cell{};
  update();
}

void TThumbGrid::SetSelected(int cell, bool selected) {
  if (cell < 1 || cell > CellCount() || cells_[cell - 1].Selected == selected) return;
  cells_[cell - 1].Selected = selected;
  UpdateCell(cell);
}

bool TThumbGrid::IsThumbSelected(int cell) const {
  return cell >= 1 && cell <= CellCount() && cells_[cell - 1].Selected;
}

std::vector<bool> TThumbGrid::FramesVisible() const {
  std::vector<bool> out;
  out.reserve(cells_.size());
  for (const Cell& c : cells_) out.push_back(c.Selected);
  return out;
}

void TThumbGrid::UpdateCell(int cell) { update(geometry_.FrameRect(cell)); }

void TThumbGrid::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect dirty = event->rect();
  if (OnPaintBackground) {
    p.save();
    // The clip confines the callback to the dirty area, and the save and restore around it keep
    // its pen, brush or clip from leaking into the cells.
    p.setClipRect(dirty);
    OnPaintBackground(p, dirty);
    p.restore();
  } else {
    p.fillRect(dirty, palette().window());
  }
  const int caption_height = fontMetrics().height();
  for (int n = 1; n <= CellCount(); ++n) {
    const QRect frame = geometry_.FrameRect(n);
    if (!frame.intersects(dirty)) continue;
    const Cell& c = cells_[n - 1];
    if (c.Selected) {
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      // Qt's outline with a one-pixel pen falls one pixel beyond the rectangle's width and height;
      // shrinking it keeps the line inside the frame that UpdateCell repaints.
      p.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    if (!c.Filled) continue;
    const QRect thumb = geometry_.ThumbRect(n);
    if (c.Thumb.isNull()) {
      p.fillRect(thumb, QColor(0xF0, 0xF0, 0xF0));
      p.setPen(QColor(0xA0, 0xA0, 0xA0));
      p.setBrush(Qt::NoBrush);
      p.drawRect(thumb.adjusted(0, 0, -1, -1));
    } else {
      // At the thumbnail's own size from the corner, cut to the cell.
      p.save();
      p.setClipRect(thumb);
      p.drawImage(thumb.topLeft(), c.Thumb);
      p.restore();
    }
    p.setPen(Qt::black);
    DrawCaption(p, n, geometry_.CaptionRect(n, caption_height));
    if (c.Notes) {
      QFont small = font();
      small.setPixelSize(7);
      p.save();
      p.setFont(small);
      p.drawText(geometry_.NotesRect(n), Qt::AlignRight | Qt::AlignVCenter, "N");
      p.restore();
    }
  }
}

void TThumbGrid::DrawCaption(QPainter& p, int cell, const QRect& rect) {
  const std::string& text = cells_[cell - 1].Caption;
  // Line breaks are laid out by drawText, each line centred on its own.
  if (text.find_first_of("\r\n") != std::string::npos || cell > int(caption_layouts_.size())) {
    p.drawText(rect, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(text));
    return;
  }
  TCaptionLayout& laid = caption_layouts_[cell - 1];
  // Laying out text is the costly part, so it is redone only when the caption or the painter's
  // font differs from last time.
  if (laid.Text != text || laid.Font != p.font()) {
    laid.Text = text;
    laid.Font = p.font();
    laid.Layout = QStaticText(QString::fromStdString(text));
    laid.Layout.setTextFormat(Qt::PlainText);
    laid.Layout.prepare(QTransform(), p.font());
  }
  const QSizeF size = laid.Layout.size();
  // A caption wider than its place gets a negative offset: 130 pixels in 90 start 20 to the left,
  // and the clip below then cuts 20 off each end.
  const QPointF at(rect.x() + (rect.width() - size.width()) / 2, rect.y());
  // As drawText does, a caption larger than its place is cut at its edges.
  if (size.width() > rect.width() || size.height() > rect.height()) {
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    p.drawStaticText(at, laid.Layout);
    p.restore();
  } else {
    p.drawStaticText(at, laid.Layout);
  }
}

// Left presses and double clicks are the selection's, read through the
// grid's input handlers; they end here instead of reaching the scroll box.
void TThumbGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) QWidget::mousePressEvent(event);
}

void TThumbGrid::mouseDoubleClickEvent(QMouseEvent*) {}

int TThumbGrid::ContextCellAt(QPoint at) {
  const int cell = geometry_.ThumbCellAt(at.x(), at.y());
  // A miss leaves the last cell remembered. On a hit the cell is stored before contextMenuEvent
  // opens the menu, so it is already known while the menu is up.
  if (cell != 0) popup_cell_ = cell;
  return cell;
}

void TThumbGrid::contextMenuEvent(QContextMenuEvent* event) {
  if (popup_ && ContextCellAt(event->pos()) != 0) popup_->Popup(event->globalPos(), this);
}

TAdvancedScroller::TAdvancedScroller(QWidget* parent) : ui::ScrollBox(parent) {
  grid_ = new TThumbGrid;
  setWidget(grid_);
  // The grid is stretched to fill the viewport, but not below the minimum size set by
  // CreatePictures; that minimum is what makes the scroll bars appear.
  setWidgetResizable(true);
  color_ = palette().window().color();
  grid_->OnPaintBackground = [this](QPainter& p, const QRect& dirty) { Paint(p, dirty); };
  wallpaper_.OnChange = [this](TPanelWallpaper*) { grid_->update(); };
  // A centred or stretched wallpaper covers an R that grows as the cells
  // scroll: it is painted anew, not moved.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    bar->setTracking(true);
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      if (wallpaper_.Style() == wpCenter || wallpaper_.Style() == wpStretch) grid_->update();
    });
  }
}

void TAdvancedScroller::SetColor(const QColor& color) {
  color_ = color;
  grid_->update();
}

bool TAdvancedScroller::LoadWallpaper(const std::string& file_name) {
  QPixmap pixmap;
  if (file_name.empty() || !pixmap.load(QString::fromStdString(file_name))) {
    // A name that is empty or cannot be loaded removes the wallpaper shown so far rather than
    // keeping it.
    wallpaper_.SetBitmap(QPixmap());
    return false;
  }
  wallpaper_.SetBitmap(pixmap);
  return true;
}

QRect TAdvancedScroller::WallpaperRect() const {
  // A scroll bar that is not needed stands at 0.
  QRect r(0, 0, viewport()->width(), viewport()->height());
  // setLeft and setTop move one edge only, so the rectangle grows as the view scrolls. A viewport
  // 400 wide scrolled by 50 gives -50 to 399; with the grid at -50, the shift below turns that
  // into 0 to 449 in grid coordinates.
  r.setLeft(-horizontalScrollBar()->value());
  r.setTop(-verticalScrollBar()->value());
  return r.translated(-grid_->pos());
}

// The dirty rectangle can be ignored because paintEvent has already clipped the painter to it.
void TAdvancedScroller::Paint(QPainter& painter, const QRect&) {
  DrawWallpaper(wallpaper_, painter, WallpaperRect(), color_);
}

}  // namespace editor
