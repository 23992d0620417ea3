// The thumbnail area: one custom-painted surface holding the cells of one
// tab page over the wallpaper of the scroll box that holds it.
//
// Cell n (1 .. Across x Down, row by row from the top left) has its origin
// (x, y) = (X0 + c (W + 20), Y0 + r (H + 25)) for row r and column c. Its
// selection frame covers (x, y) W+20 x H+25, the thumbnail (x+10, y+5)
// W x H, the caption (x+5, y+H+10) W+10 wide, the notes marker "N" the
// strip (x+10, y+H+4) W x 7, right-aligned. A point belongs to the cell
// whose frame holds it. A cell without a picture draws nothing; a cell
// whose thumbnail could not be had draws an empty placeholder, never
// another picture's thumbnail.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QStaticText>
#include <QWidget>

#include "editor/panel_wallpaper.h"
#include "platform/ui/panels.h"

namespace ui {
class PopupMenu;
}

namespace editor {

// Cells across and down that fit the whole screen.
int PicturesPerPageWidth(int screen_width, int list_width, int thumb_width);
int PicturesPerPageHeight(int screen_height, int thumb_height);

struct TGridGeometry {
  int X0 = 30;
  int Y0 = 30;
  int ThumbWidth = 80;
  int ThumbHeight = 80;
  int Across = 0;
  int Down = 0;

  int CellCount() const { return Across > 0 && Down > 0 ? Across * Down : 0; }
  QRect FrameRect(int cell) const;  // cell 1-based
  QRect ThumbRect(int cell) const;
  QRect CaptionRect(int cell, int caption_height) const;
  QRect NotesRect(int cell) const;
  // 1-based cell under the point, 0 for none.
  int CellAt(int x, int y) const;
  // 1-based cell whose thumbnail holds the point, 0 for none.
  int ThumbCellAt(int x, int y) const;
  // The space the cells need, with a margin of 30 to the right and below.
  QSize Extent() const;
};

// The grid centred on the screen beside the navigation list; x0 below 1
// becomes 30, and a grid taller than the screen less 120 starts at y 30.
TGridGeometry LayoutGrid(int screen_width, int screen_height, int list_width, int thumb_width,
                         int thumb_height, int across, int down);

class TThumbGrid : public QWidget {
  Q_OBJECT

 public:
  explicit TThumbGrid(QWidget* parent = nullptr);

  struct Cell {
    bool Filled = false;  // holds a picture of the tab
    QImage Thumb;         // null: the placeholder
    std::string Caption;
    bool Notes = false;
    bool Selected = false;
  };

  // Rebuilds the cells, all empty.
  void CreatePictures(const TGridGeometry& geometry);
  const TGridGeometry& Geometry() const { return geometry_; }
  int CellCount() const { return static_cast<int>(cells_.size()); }
  const Cell& CellAt(int cell) const { return cells_.at(cell - 1); }  // 1-based
  // thumb: null for the placeholder.
  void CreatePicture(int cell, const QImage& thumb, const std::string& caption, bool notes);
  void ClearImages();
  void SetSelected(int cell, bool selected);
  bool IsThumbSelected(int cell) const;
  std::vector<bool> FramesVisible() const;

  // Paints the background under the dirty rectangle (the painter clipped
  // to it); none: the palette's window colour.
  std::function<void(QPainter& painter, const QRect& dirty)> OnPaintBackground;

  // Opened by a right click on a cell's thumbnail, empty or not; elsewhere
  // nothing opens.
  void SetPopupMenu(ui::PopupMenu* menu) { popup_ = menu; }
  // The cell the pop-up menu was last opened on; 0 before the first.
  int PopupCell() const { return popup_cell_; }
  // The right click's work without the menu: answers the cell under the
  // point whose thumbnail holds it (0 for none) and makes it PopupCell.
  int ContextCellAt(QPoint at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void UpdateCell(int cell);
  // Draws the caption centred at the top of `rect`, cut at its edges.
  void DrawCaption(QPainter& painter, int cell, const QRect& rect);

  // A caption laid out once for the place of a cell, and used by every
  // paint while the cell holds the same text in the same font: pages of
  // the same pictures, and repaints of single cells, need no layout.
  struct TCaptionLayout {
    std::string Text;
    QFont Font;
    QStaticText Layout;
  };

  TGridGeometry geometry_;
  std::vector<Cell> cells_;
  std::vector<TCaptionLayout> caption_layouts_;  // by cell; kept by ClearImages
  ui::PopupMenu* popup_ = nullptr;
  int popup_cell_ = 0;
};

// The scroll box that holds the grid, painting its wallpaper behind the
// cells. The wallpaper covers R: the client area with its left and top
// edges moved out by the scroll positions, its right and bottom edges at
// the client area's, so the wallpaper's origin follows the scrolled cells.
// Every change of the wallpaper repaints.
class TAdvancedScroller : public ui::ScrollBox {
  Q_OBJECT

 public:
  explicit TAdvancedScroller(QWidget* parent = nullptr);
  TThumbGrid* Grid() const { return grid_; }
  const TPanelWallpaper& Wallpaper() const { return wallpaper_; }
  // Bitmap and style copied from `wallpaper`.
  void SetWallpaper(const TPanelWallpaper& wallpaper) { wallpaper_.Assign(wallpaper); }
  // Shows where the wallpaper does not.
  const QColor& Color() const { return color_; }
  void SetColor(const QColor& color);
  // Loads the wallpaper's bitmap from a picture file; false (and an empty
  // bitmap) when the file is missing or unreadable.
  bool LoadWallpaper(const std::string& file_name);
  // R in the grid's coordinates.
  QRect WallpaperRect() const;

 private:
  void Paint(QPainter& painter, const QRect& dirty);

  TThumbGrid* grid_;
  TPanelWallpaper wallpaper_;
  QColor color_;
};

}  // namespace editor
