// The device context a metafile is played onto: the graphics state of the
// Windows drawing interface (mapping, object table, colours and modes,
// current position, path, clip) over a QPainter on the target image.
//
// Coordinates: drawing calls take logical units; the painter's transform is
// world transform x page-to-device mapping x device-to-target, so a record
// is drawn where the metafile's own device would have drawn it.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace imaging {

// Mapping modes.
enum : int { MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC };

struct TGdiPen {
  int style = 0;  // PS_SOLID .. PS_NULL in the low bits, caps and joins above
  double width = 0;  // logical units, scaled by the mapping
  QColor color = Qt::black;
  bool cosmetic = true;  // one pixel wide whatever the mapping
};
struct TGdiBrush {
  int style = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, pattern 3/5/6
  QColor color = Qt::white;
  int hatch = 0;
  QImage pattern;
};
struct TGdiFont {
  QString face;
  double height = 0;  // logical units; negative: character height
  double width = 0;
  int escapement = 0;  // tenths of a degree
  int weight = 400;
  bool italic = false, underline = false, strike_out = false;
};
struct TGdiPlaceholder {};  // palettes and regions hold a slot, nothing else
using TGdiObject = std::variant<TGdiPen, TGdiBrush, TGdiFont, TGdiPlaceholder>;

// A COLORREF 0x00BBGGRR.
QColor ColorOfRef(uint32_t colorref);

class TMetafileDc {
 public:
  // device_to_target maps the metafile's device pixels onto the image.
  TMetafileDc(QPainter& painter, const QTransform& device_to_target, double pixels_per_mm_x,
              double pixels_per_mm_y);

  // Mapping.
  void SetMapMode(int mode) { state_.map_mode = mode; }
  void SetWindowOrg(QPointF p) { state_.window_org = p; }
  void SetWindowExt(QSizeF s);
  void SetViewportOrg(QPointF p) { state_.viewport_org = p; }
  void SetViewportExt(QSizeF s);
  QPointF WindowOrg() const { return state_.window_org; }
  QSizeF WindowExt() const { return state_.window_ext; }
  QSizeF ViewportExt() const { return state_.viewport_ext; }
  void SetWorldTransform(const QTransform& t) { state_.world = t; }
  // Modes 1 identity, 2 left multiply, 3 right multiply, 4 set.
  void ModifyWorldTransform(const QTransform& t, int mode);
  void Save();
  void Restore(int which);

  // Objects: an explicit table index (enhanced metafiles) or the lowest free
  // slot of a fixed table (Windows metafiles). Stock objects have the top bit.
  void PutObject(uint32_t index, TGdiObject object);
  void AddObject(TGdiObject object, int slot_count);
  void SelectObject(uint32_t index);
  void DeleteObject(uint32_t index);

  // Attributes.
  void SetBkMode(int mode) { state_.bk_mode = mode; }
  void SetBkColor(QColor c) { state_.bk_color = c; }
  void SetTextColor(QColor c) { state_.text_color = c; }
  void SetTextAlign(int align) { state_.text_align = align; }
  void SetFillMode(int mode) { state_.fill_mode = mode; }

  // Drawing in logical units.
  void MoveTo(QPointF p);
  void LineTo(QPointF p);
  void Polyline(const QPolygonF& points);
  void PolylineTo(const QPolygonF& points);
  void PolyBezier(const QPolygonF& points);
  void PolyBezierTo(const QPolygonF& points);
  void Polygon(const QPolygonF& points);
  void PolyPolygon(const std::vector<QPolygonF>& polygons);
  void PolyPolyline(const std::vector<QPolygonF>& lines);
  void Rectangle(const QRectF& box);
  void RoundRect(const QRectF& box, QSizeF corner);
  void Ellipse(const QRectF& box);
  enum class ArcKind { Arc, ArcTo, Chord, Pie };
  void ArcShape(const QRectF& box, QPointF start, QPointF end, ArcKind kind);

  // Paths.
  void BeginPath();
  void EndPath() { recording_ = false; }
  void AbortPath();
  void CloseFigure();
  void FillPath() { PaintRecorded(true, false); }
  void StrokePath() { PaintRecorded(false, true); }
  void StrokeAndFillPath() { PaintRecorded(true, true); }
  void SelectClipPath(int mode);

  // Clipping. Rectangles in logical units; region rectangles in device
  // pixels; modes 1 intersection (&), 2 union (|), 3 either but not both (^), 4 difference, 5 copy.
  void IntersectClipRect(const QRectF& box);
  void ExcludeClipRect(const QRectF& box);
  void SelectClipRegion(const std::vector<QRectF>& device_rects, int mode);

  // Text at a logical reference point; dx are the logical advances of the
  // characters when the record has them. ETO_OPAQUE (2) fills opaque_box.
  void Text(QPointF reference, const QString& text, const std::vector<double>& dx, int options,
            const QRectF& opaque_box);

  // Copies src_rect of the image (in its pixels, top row 0) to the logical
  // rectangle dest with a raster operation; without an image the operation
  // uses the brush or a constant.
  void Blit(const QRectF& dest, const QImage* image, const QRectF& src_rect, uint32_t rop);

 private:
  struct State {
    TGdiPen pen;
    TGdiBrush brush;
    TGdiFont font;
    QColor text_color = Qt::black;
    QColor bk_color = Qt::white;
    int bk_mode = 2;  // 1 transparent, 2 opaque
    int text_align = 0;
    int fill_mode = 1;  // 1 alternate, 2 winding
    int map_mode = MM_TEXT;
    QPointF window_org, viewport_org;
    QSizeF window_ext{1, 1}, viewport_ext{1, 1};
    QTransform world;
    QPointF position;
    std::optional<QPainterPath> clip;  // in target pixels
  };

  QTransform PageToDevice() const;
  QTransform LogicalToTarget() const;
  void Prepare(const QTransform& transform);
  void Paint(QPainterPath path, bool fill, bool stroke);
  void Stroke(const QPainterPath& path);
  void PaintRecorded(bool fill, bool stroke);
  QPen QtPen() const;
  void SetClip(std::optional<QPainterPath> clip) { state_.clip = std::move(clip); }
  void CombineClip(const QPainterPath& target_path, int mode);

  QPainter& painter_;
  QTransform device_to_target_;
  double ppmm_x_, ppmm_y_;
  State state_;
  std::vector<State> saved_;
  std::map<uint32_t, TGdiObject> objects_;
  bool recording_ = false;
  QPainterPath path_;
};

}  // namespace imaging
