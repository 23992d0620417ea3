// The wallpaper painted behind the thumbnail area: a bitmap and how it
// covers a rectangle, and the routine that paints it.
//
// DrawWallpaper covers the whole of R: the parts the bitmap leaves
// uncovered are filled with the colour. wpNone places the bitmap at R's
// top left; wpCenter centres it (a bitmap larger than R shows its middle);
// wpStretch stretches it onto R dropping or repeating whole lines and
// columns; wpTile places whole tiles from R's top left, cut only at R's
// right and bottom edges.
#pragma once

#include <functional>

#include <QColor>
#include <QPixmap>
#include <QRect>

class QPainter;

namespace editor {

enum TPanelWallpaperStyle { wpNone, wpCenter, wpStretch, wpTile };

class TPanelWallpaper {
 public:
  const QPixmap& Bitmap() const { return bitmap_; }
  // Takes a copy; then OnChange.
  void SetBitmap(const QPixmap& bitmap);
  TPanelWallpaperStyle Style() const { return style_; }
  // OnChange only when the style changes.
  void SetStyle(TPanelWallpaperStyle style);
  // Bitmap and style from another wallpaper, then one OnChange.
  void Assign(const TPanelWallpaper& other);

  // Called after every change.
  std::function<void(TPanelWallpaper* sender)> OnChange;

 private:
  void Changed();

  QPixmap bitmap_;
  TPanelWallpaperStyle style_ = wpTile;
};

void DrawWallpaper(const TPanelWallpaper& wallpaper, QPainter& canvas, const QRect& r,
                   const QColor& color);

}  // namespace editor
