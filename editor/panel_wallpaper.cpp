#include "editor/panel_wallpaper.h"

#include <QPainter>

namespace editor {

void TPanelWallpaper::SetBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  Changed();
}

void TPanelWallpaper::SetStyle(TPanelWallpaperStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TPanelWallpaper::Assign(const TPanelWallpaper& other) {
  bitmap_ = other.bitmap_;
  style_ = other.style_;
  Changed();
}

void TPanelWallpaper::Changed() {
  if (OnChange) OnChange(this);
}

namespace {

// Edges as left, top, right, bottom with right and bottom exclusive.
struct Edges {
  int l, t, r, b;
};

Edges EdgesOf(const QRect& q) { return {q.left(), q.top(), q.left() + q.width(), q.top() + q.height()}; }

QRect RectOf(const Edges& e) { return QRect(e.l, e.t, e.r - e.l, e.b - e.t); }

}  // namespace

void DrawWallpaper(const TPanelWallpaper& wallpaper, QPainter& canvas, const QRect& rect,
                   const QColor& color) {
  const Edges r = EdgesOf(rect);
  // The rectangle cut to R, filled with the colour when something is left.
  auto fill = [&](int l, int t, int rt, int b) {
    const QRect cut = RectOf({l, t, rt, b}).intersected(rect);
    if (!cut.isEmpty()) canvas.fillRect(cut, color);
  };
  const QPixmap& bitmap = wallpaper.Bitmap();
  if (bitmap.isNull()) {
    fill(r.l, r.t, r.r, r.b);
    return;
  }
  const int bw = bitmap.width(), bh = bitmap.height();
  const int rw = r.r - r.l, rh = r.b - r.t;
  canvas.save();
  canvas.setClipRect(rect, Qt::IntersectClip);
  switch (wallpaper.Style()) {
    case wpNone:
      canvas.drawPixmap(r.l, r.t, bitmap);
      fill(r.l + bw, r.t, r.r, r.t + bh);
      fill(r.l, r.t + bh, r.r, r.b);
      break;
    case wpCenter: {
      Edges s{0, 0, bw, bh};
      Edges d = r;
      if (rw < bw) {
        s.l += (bw - rw) / 2;
      } else if (rw > bw) {
        d.l += (rw - bw) / 2;
        d.r = d.l + bw;
      }
      if (rh < bh) {
        s.t += (bh - rh) / 2;
      } else if (rh > bh) {
        d.t += (rh - bh) / 2;
        d.b = d.t + bh;
      }
      canvas.drawPixmap(d.l, d.t, bitmap, s.l, s.t, d.r - d.l, d.b - d.t);
      fill(r.l, r.t, r.r, d.t);
      fill(r.l, d.t, d.l, d.b);
      fill(d.r, d.t, r.r, d.b);
      fill(r.l, d.b, r.r, r.b);
      break;
    }
    case wpStretch:
      // Whole lines and columns dropped or repeated, never blended.
      canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
      canvas.drawPixmap(rect, bitmap);
      break;
    case wpTile: {
      // Tiles wholly outside the painter's clip are not drawn: a grid of
      // many cells is far larger than what one paint shows.
      const Edges c = EdgesOf(canvas.clipBoundingRect().toAlignedRect());
      const int x0 = c.l > r.l ? r.l + (c.l - r.l) / bw * bw : r.l;
      const int y0 = c.t > r.t ? r.t + (c.t - r.t) / bh * bh : r.t;
      for (int y = y0; y < r.b && y < c.b; y += bh)
        for (int x = x0; x < r.r && x < c.r; x += bw) canvas.drawPixmap(x, y, bitmap);
      break;
    }
  }
  canvas.restore();
}

}  // namespace editor
