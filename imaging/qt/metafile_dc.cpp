/*
 * Turns GDI-style drawing calls into QPainter calls. Shapes are built as paths in logical units
 * and go through Paint, which either appends them to the path being recorded or fills and strokes
 * them with the current pen, brush and modes. Text and Blit paint directly. The drawing attributes
 * sit in one State value that Save and Restore copy whole; the object table and the recorded path
 * lie outside it. Clips are held in target pixels, so Prepare has to run before painting to
 * install the clip and then the transform.
 */
#include "imaging/qt/metafile_dc.h"

#include <QFontMetricsF>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace imaging {
namespace {

// Marks a stock object number. PutObject refuses indexes with this bit and SelectObject strips it
// before looking the number up.
constexpr uint32_t kStock = 0x80000000u;
// Bounds both the object table and the slot search in AddObject, whatever count or index a record
// gives.
constexpr size_t kMostObjects = 65536;
constexpr int kMostSavedStates = 1024;
constexpr int PS_NULL = 5, PS_STYLE_MASK = 0x0F;
constexpr int BS_NULL = 1, BS_HATCHED = 2;
// The alignment values overlap: TA_CENTER (6) contains the bit of TA_RIGHT (2), and TA_BASELINE
// (24) that of TA_BOTTOM (8). They have to be masked and compared as a whole, as Text does, not
// tested bit by bit.
constexpr int TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;
constexpr int ETO_OPAQUE = 2;

// The stock object numbers: brushes 0-5, pens 6-8, fonts 10-17.
std::optional<TGdiObject> StockObject(uint32_t n) {
  switch (n) {
    case 0: return TGdiBrush{0, Qt::white, 0, {}};
    case 1: return TGdiBrush{0, QColor(192, 192, 192), 0, {}};
    case 2: return TGdiBrush{0, QColor(128, 128, 128), 0, {}};
    case 3: return TGdiBrush{0, QColor(64, 64, 64), 0, {}};
    case 4: return TGdiBrush{0, Qt::black, 0, {}};
    case 5: return TGdiBrush{BS_NULL, Qt::black, 0, {}};
    case 6: return TGdiPen{0, 0, Qt::white, true};
    case 7: return TGdiPen{0, 0, Qt::black, true};
    case 8: return TGdiPen{PS_NULL, 0, Qt::black, true};
    case 10: case 11: case 16: return TGdiFont{"Monospace", -13, 0, 0, 400, false, false, false};
    case 12: case 13: case 14: case 17: return TGdiFont{"Sans Serif", -13, 0, 0, 400, false, false, false};
    // An unknown number yields nothing, and SelectObject then leaves the current objects alone.
    default: return std::nullopt;
  }
}

Qt::BrushStyle HatchStyle(int hatch) {
  switch (hatch) {
    case 0: return Qt::HorPattern;
    case 1: return Qt::VerPattern;
    case 2: return Qt::FDiagPattern;
    case 3: return Qt::BDiagPattern;
    case 4: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
  }
}

// The parametric angle in degrees, counter-clockwise as seen, of the point
// where the radial from the box's centre through p meets the ellipse.
double RadialAngle(const QRectF& box, QPointF p) {
  const QPointF c = box.center();
  // Dividing by the radii turns the ellipse into a unit circle; the tiny minimum avoids dividing
  // by zero for a flat box. For a 200 x 100 box at the origin and p = (200, 0) this gives atan2(1,
  // 1), so 45 degrees, although the drawn line is less steep.
  const double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
  return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
}

}  // namespace

// Red is in the lowest byte, the reverse of the usual RGB notation: 0x00FF8000 gives red 0, green
// 128, blue 255.
QColor ColorOfRef(uint32_t colorref) {
  return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// Keeps a reference to the painter, which must therefore outlive this object.
TMetafileDc::TMetafileDc(QPainter& painter, const QTransform& device_to_target, double pixels_per_mm_x,
                         double pixels_per_mm_y)
    : painter_(painter), device_to_target_(device_to_target), ppmm_x_(pixels_per_mm_x), ppmm_y_(pixels_per_mm_y) {
  state_.font = std::get<TGdiFont>(*StockObject(13));
}

// A zero extent is ignored and the old one kept, because PageToDevice divides by the window
// extent.
void TMetafileDc::SetWindowExt(QSizeF s) {
  if (s.width() != 0 && s.height() != 0) state_.window_ext = s;
}

// A zero here would collapse the mapping to nothing and leave Paint a transform it cannot invert
// for its brushes.
void TMetafileDc::SetViewportExt(QSizeF s) {
  if (s.width() != 0 && s.height() != 0) state_.viewport_ext = s;
}

void TMetafileDc::ModifyWorldTransform(const QTransform& t, int mode) {
  switch (mode) {
    case 1: state_.world = QTransform(); break;
    // Qt applies the left factor first, so mode 2 runs t before the present world transform and
    // mode 3 runs it after.
    case 2: state_.world = t * state_.world; break;
    case 3: state_.world = state_.world * t; break;
    case 4: state_.world = t; break;
    default: break;
  }
}

// At the limit the call does nothing, so the numbers of the states already saved stay valid.
void TMetafileDc::Save() {
  if (static_cast<int>(saved_.size()) < kMostSavedStates) saved_.push_back(state_);
}

// A negative number counts back from the newest saved state; a positive one
// names a saved state by its number from 1.
void TMetafileDc::Restore(int which) {
  const int count = static_cast<int>(saved_.size());
  // With three states saved, -1 gives 2 and restores the third, leaving two; 1 gives 0 and
  // restores the first, leaving none. Zero gives -1 and is ignored, as is a number out of range.
  const int keep = which < 0 ? count + which : which - 1;
  if (keep < 0 || keep >= count) return;
  state_ = saved_[static_cast<size_t>(keep)];
  // Drops the restored state as well as the newer ones, so a state can be restored once. It must
  // follow the copy above.
  saved_.resize(static_cast<size_t>(keep));
}

void TMetafileDc::PutObject(uint32_t index, TGdiObject object) {
  if (index & kStock) return;
  // A full table still accepts a replacement for an index it already holds.
  if (objects_.size() >= kMostObjects && !objects_.count(index)) return;
  objects_[index] = std::move(object);
}

// Later records name objects by slot number, so the lowest free slot must be taken: with 0 to 2 in
// use and 1 deleted, the next object becomes 1. When no slot is free the object is dropped.
void TMetafileDc::AddObject(TGdiObject object, int slot_count) {
  for (uint32_t i = 0; i < static_cast<uint32_t>(slot_count) && i < kMostObjects; ++i) {
    if (!objects_.count(i)) {
      objects_[i] = std::move(object);
      return;
    }
  }
}

// Copies the object into the state, so deleting or replacing its table entry later does not change
// what is being drawn with. A placeholder matches none of the three kinds and changes nothing.
void TMetafileDc::SelectObject(uint32_t index) {
  std::optional<TGdiObject> object;
  if (index & kStock) {
    object = StockObject(index & ~kStock);
  } else if (auto it = objects_.find(index); it != objects_.end()) {
    object = it->second;
  }
  if (!object) return;
  if (auto* pen = std::get_if<TGdiPen>(&*object)) state_.pen = *pen;
  if (auto* brush = std::get_if<TGdiBrush>(&*object)) state_.brush = *brush;
  if (auto* font = std::get_if<TGdiFont>(&*object)) state_.font = *font;
}

void TMetafileDc::DeleteObject(uint32_t index) { objects_.erase(index); }

QTransform TMetafileDc::PageToDevice() const {
  double sx = 1, sy = 1;
  const double mm = 1.0;
  switch (state_.map_mode) {
    // In the metric and English modes sx first holds millimetres per logical unit; the pixel
    // density is applied below.
    case MM_LOMETRIC: sx = 0.1 * mm; break;
    case MM_HIMETRIC: sx = 0.01 * mm; break;
    case MM_LOENGLISH: sx = 0.254 * mm; break;
    case MM_HIENGLISH: sx = 0.0254 * mm; break;
    case MM_TWIPS: sx = 25.4 / 1440 * mm; break;
    default: break;
  }
  if (state_.map_mode >= MM_LOMETRIC && state_.map_mode <= MM_TWIPS) {
    // The y axis points up in these modes, hence the minus. sy must be taken before sx is
    // multiplied by the horizontal density. At 4 pixels per mm, MM_LOMETRIC gives 0.4 and -0.4, so
    // 100 units are 40 pixels.
    sy = -sx * ppmm_y_;
    sx *= ppmm_x_;
  } else if (state_.map_mode == MM_ISOTROPIC || state_.map_mode == MM_ANISOTROPIC) {
    sx = state_.viewport_ext.width() / state_.window_ext.width();
    sy = state_.viewport_ext.height() / state_.window_ext.height();
    if (state_.map_mode == MM_ISOTROPIC) {
      // The smaller scale serves both axes, and each keeps its own sign so that a flipped axis
      // stays flipped. A 200 x 100 viewport over a 100 x 100 window gives 2 and 1, so both become
      // 1.
      const double s = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(s, sx);
      sy = std::copysign(s, sy);
    }
  }
  const QPointF w = state_.window_org, v = state_.viewport_org;
  // The translation makes the window origin land exactly on the viewport origin.
  return QTransform(sx, 0, 0, sy, v.x() - w.x() * sx, v.y() - w.y() * sy);
}

QTransform TMetafileDc::LogicalToTarget() const { return state_.world * PageToDevice() * device_to_target_; }

void TMetafileDc::Prepare(const QTransform& transform) {
  // Qt reads a clip path in the transform current at the time, and the stored clip is in target
  // pixels, so the transform is reset first and the wanted one set afterwards.
  painter_.setTransform(QTransform());
  if (state_.clip) {
    painter_.setClipPath(*state_.clip);
  } else {
    painter_.setClipping(false);
  }
  painter_.setTransform(transform);
  // Blit leaves its raster operation set on the painter; this undoes it for the next drawing.
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QPen TMetafileDc::QtPen() const {
  const TGdiPen& p = state_.pen;
  QPen pen(p.color);
  // Qt draws a pen of width 0 one pixel wide under any transform.
  pen.setWidthF(p.cosmetic ? 0 : p.width);
  switch (p.style & PS_STYLE_MASK) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
  }
  const int cap = p.style & 0x0F00, join = p.style & 0xF000;
  pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
  pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
  return pen;
}

void TMetafileDc::Stroke(const QPainterPath& path) {
  // Must return here, since QtPen would turn the null style into a solid line.
  if ((state_.pen.style & PS_STYLE_MASK) == PS_NULL) return;
  QPen pen = QtPen();
  painter_.setBackgroundMode(state_.bk_mode == 2 ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(state_.bk_color);
  painter_.strokePath(path, pen);
}

void TMetafileDc::Paint(QPainterPath path, bool fill, bool stroke) {
  // While a path is recorded nothing is painted and the fill and stroke flags are dropped;
  // PaintRecorded decides them later, with the attributes current then.
  if (recording_) {
    path_.addPath(path);
    return;
  }
  const QTransform transform = LogicalToTarget();
  Prepare(transform);
  path.setFillRule(state_.fill_mode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  const TGdiBrush& b = state_.brush;
  if (fill && b.style != BS_NULL) {
    if (b.style == BS_HATCHED) {
      if (state_.bk_mode == 2) painter_.fillPath(path, state_.bk_color);
      QBrush hatch(b.color, HatchStyle(b.hatch));
      // The inverse cancels the painter's transform for the brush, so the hatch keeps its spacing
      // in target pixels at any mapping.
      hatch.setTransform(transform.inverted());
      painter_.fillPath(path, hatch);
    } else if (!b.pattern.isNull()) {
      QBrush pattern(b.pattern);
      pattern.setTransform(transform.inverted());
      painter_.fillPath(path, pattern);
    } else {
      painter_.fillPath(path, b.color);
    }
  }
  // Stroked after the fill so that the outline lies on top of it.
  if (stroke) Stroke(path);
}

void TMetafileDc::MoveTo(QPointF p) {
  state_.position = p;
  if (recording_) path_.moveTo(p);
}

void TMetafileDc::LineTo(QPointF p) {
  if (recording_) {
    // A new path starts at the current position; without this Qt would begin it at (0, 0).
    if (path_.elementCount() == 0) path_.moveTo(state_.position);
    path_.lineTo(p);
  } else {
    QPainterPath line(state_.position);
    line.lineTo(p);
    Paint(line, false, true);
  }
  state_.position = p;
}

void TMetafileDc::Polyline(const QPolygonF& points) {
  if (points.size() < 2) return;
  QPainterPath path;
  path.addPolygon(points);
  Paint(path, false, true);
}

void TMetafileDc::PolylineTo(const QPolygonF& points) {
  for (const QPointF& p : points) LineTo(p);
}

void TMetafileDc::PolyBezier(const QPolygonF& points) {
  if (points.size() < 4) return;
  QPainterPath path(points[0]);
  // After the start point the points come in threes, two controls and an end: 7 points make two
  // curves, and an incomplete group at the end is ignored.
  for (qsizetype i = 1; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
  Paint(path, false, true);
}

void TMetafileDc::PolyBezierTo(const QPolygonF& points) {
  // Here the current position is the start point, so three points already make a curve.
  QPainterPath path(state_.position);
  if (recording_ && path_.elementCount() == 0) path_.moveTo(state_.position);
  for (qsizetype i = 0; i + 2 < points.size(); i += 3) {
    if (recording_)
      path_.cubicTo(points[i], points[i + 1], points[i + 2]);
    else
      path.cubicTo(points[i], points[i + 1], points[i + 2]);
    state_.position = points[i + 2];
  }
  if (!recording_) Paint(path, false, true);
}

void TMetafileDc::Polygon(const QPolygonF& points) {
  if (points.size() < 2) return;
  QPainterPath path;
  path.addPolygon(points);
  path.closeSubpath();
  Paint(path, true, true);
}

void TMetafileDc::PolyPolygon(const std::vector<QPolygonF>& polygons) {
  // All polygons share one path so that the fill mode applies across them: with alternate filling,
  // a ring inside another becomes a hole.
  QPainterPath path;
  for (const QPolygonF& p : polygons) {
    if (p.size() < 2) continue;
    path.addPolygon(p);
    path.closeSubpath();
  }
  Paint(path, true, true);
}

void TMetafileDc::PolyPolyline(const std::vector<QPolygonF>& lines) {
  for (const QPolygonF& line : lines) Polyline(line);
}

void TMetafileDc::Rectangle(const QRectF& box) {
  QPainterPath path;
  path.addRect(box.normalized());
  Paint(path, true, true);
}

void TMetafileDc::RoundRect(const QRectF& box, QSizeF corner) {
  QPainterPath path;
  // The corner size is that of the whole corner ellipse, and Qt wants radii, hence the halves.
  path.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
  Paint(path, true, true);
}

void TMetafileDc::Ellipse(const QRectF& box) {
  QPainterPath path;
  path.addEllipse(box.normalized());
  Paint(path, true, true);
}

void TMetafileDc::ArcShape(const QRectF& raw_box, QPointF start, QPointF end, ArcKind kind) {
  const QRectF box = raw_box.normalized();
  const double from = RadialAngle(box, start);
  double sweep = RadialAngle(box, end) - from;
  // Keeps the sweep above 0 and at most 360, counter-clockwise: from 90 to 0 degrees gives -90, so
  // 270. Equal angles give the full ellipse.
  if (sweep <= 0) sweep += 360;
  QPainterPath path;
  if (kind == ArcKind::Pie) path.moveTo(box.center());
  else if (kind == ArcKind::ArcTo) path.moveTo(state_.position);
  else path.arcMoveTo(box, from);
  // arcTo joins the path's current point to the start of the arc by a line. That gives the pie its
  // first radius and ArcTo its connecting line; for the other kinds arcMoveTo has already put the
  // point on the arc.
  path.arcTo(box, from, sweep);
  if (kind == ArcKind::Pie || kind == ArcKind::Chord) path.closeSubpath();
  if (kind == ArcKind::ArcTo) state_.position = path.currentPosition();
  const bool closed = kind == ArcKind::Pie || kind == ArcKind::Chord;
  Paint(path, closed, true);
}

void TMetafileDc::BeginPath() {
  recording_ = true;
  path_ = QPainterPath();
}

void TMetafileDc::AbortPath() {
  recording_ = false;
  path_ = QPainterPath();
}

void TMetafileDc::CloseFigure() {
  if (recording_) path_.closeSubpath();
}

void TMetafileDc::PaintRecorded(bool fill, bool stroke) {
  // Recording must end before Paint is called, or Paint would add the path to itself instead of
  // drawing it.
  recording_ = false;
  QPainterPath path = path_;
  path_ = QPainterPath();
  if (fill) path.closeSubpath();
  Paint(path, fill, stroke);
}

void TMetafileDc::CombineClip(const QPainterPath& target_path, int mode) {
  QPainterPath current;
  if (state_.clip) {
    current = *state_.clip;
  } else {
    // Without a clip the whole target image is the starting area, so that intersecting and
    // subtracting have something to work on.
    current.addRect(painter_.device() ? QRectF(0, 0, painter_.device()->width(), painter_.device()->height())
                                      : QRectF());
  }
  switch (mode) {
    case 1: SetClip(current.intersected(target_path)); break;
    case 2: SetClip(current.united(target_path)); break;
    case 3: SetClip(current.united(target_path).subtracted(current.intersected(target_path))); break;
    case 4: SetClip(current.subtracted(target_path)); break;
    case 5: SetClip(target_path); break;
    default: break;
  }
}

void TMetafileDc::SelectClipPath(int mode) {
  recording_ = false;
  // The path is mapped with the transform in force now; later mapping changes do not move the
  // clip.
  CombineClip(LogicalToTarget().map(path_), mode);
  path_ = QPainterPath();
}

void TMetafileDc::IntersectClipRect(const QRectF& box) {
  QPainterPath path;
  path.addRect(box.normalized());
  CombineClip(LogicalToTarget().map(path), 1);
}

void TMetafileDc::ExcludeClipRect(const QRectF& box) {
  QPainterPath path;
  path.addRect(box.normalized());
  CombineClip(LogicalToTarget().map(path), 4);
}

void TMetafileDc::SelectClipRegion(const std::vector<QRectF>& device_rects, int mode) {
  // Copying an empty region removes the clip. In the other modes an empty list is combined as an
  // empty area, so an intersection clips everything away.
  if (device_rects.empty() && mode == 5) {
    SetClip(std::nullopt);
    return;
  }
  QPainterPath path;
  for (const QRectF& r : device_rects) path.addRect(r.normalized());
  CombineClip(device_to_target_.map(path), mode);
}

void TMetafileDc::Text(QPointF reference, const QString& text, const std::vector<double>& dx, int options,
                       const QRectF& opaque_box) {
  const QTransform transform = LogicalToTarget();
  // Comes before the check for empty text, so a record without characters can still fill its box.
  if (options & ETO_OPAQUE) {
    Prepare(transform);
    painter_.fillRect(opaque_box.normalized(), state_.bk_color);
  }
  if (text.isEmpty()) return;
  const bool update_cp = state_.text_align & TA_UPDATECP;
  const QPointF origin = transform.map(update_cp ? state_.position : reference);
  // Text stays upright whatever the mapping: only its size follows it.
  const double sx = std::hypot(transform.m11(), transform.m12());
  const double sy = std::hypot(transform.m21(), transform.m22());
  const TGdiFont& f = state_.font;
  QFont font(f.face.isEmpty() ? QString("Sans Serif") : f.face);
  const double height = f.height == 0 ? 13 : std::abs(f.height);
  // A positive height is that of the whole cell, so about 0.8 of it is used for the characters. At
  // scale 1.5 a height of 20 gives 24 pixels and -20 gives 30. Qt does not accept a pixel size
  // below 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(height * sy * (f.height > 0 ? 0.8 : 1.0)))));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight == 0 ? 400 : f.weight, 100, 900)));
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strike_out);
  const QFontMetricsF metrics(font);
  double advance = 0;
  std::vector<double> steps;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Recorded advances are logical and need scaling; the font's own advances, used where dx runs
    // out, are already in target pixels.
    const double step = i < static_cast<qsizetype>(dx.size()) ? dx[static_cast<size_t>(i)] * sx
                                                               : metrics.horizontalAdvance(text[i]);
    steps.push_back(step);
    advance += step;
  }
  const int horizontal = state_.text_align & 6, vertical = state_.text_align & TA_BASELINE;
  const double x0 = horizontal == TA_CENTER ? -advance / 2 : horizontal == TA_RIGHT ? -advance : 0;
  const double y0 = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -metrics.descent() : metrics.ascent();
  // Origin, steps and font size are all in target pixels by now, so the mapping must not be
  // applied again.
  Prepare(QTransform());
  painter_.translate(origin);
  // Escapement counts tenths of a degree counter-clockwise while Qt turns clockwise: 900 becomes
  // -90.
  painter_.rotate(-f.escapement / 10.0);
  if (state_.bk_mode == 2)
    painter_.fillRect(QRectF(x0, y0 - metrics.ascent(), advance, metrics.height()), state_.bk_color);
  painter_.setFont(font);
  painter_.setPen(state_.text_color);
  double x = x0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    painter_.drawText(QPointF(x, y0), QString(text[i]));
    x += steps[static_cast<size_t>(i)];
  }
  // The position is logical, so the advance is scaled back: 30 pixels at scale 1.5 move it by 20
  // units.
  if (update_cp) state_.position += QPointF(advance / std::max(sx, 1e-9), 0);
}

void TMetafileDc::Blit(const QRectF& dest, const QImage* image, const QRectF& src_rect, uint32_t rop) {
  Prepare(LogicalToTarget());
  const QRectF box = dest.normalized();
  // For example 0x00CC0020, a plain source copy, gives 0xCC. The codes handled in this first
  // switch need no source image, so they come before the image check.
  const uint32_t op = rop >> 16 & 0xFF;  // the ternary raster operation code
  switch (op) {
    case 0x00: painter_.fillRect(box, Qt::black); return;
    case 0xFF: painter_.fillRect(box, Qt::white); return;
    case 0x55:
      painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
      painter_.fillRect(box, Qt::white);
      return;
    case 0xF0: painter_.fillRect(box, state_.brush.style == BS_NULL ? Qt::NoBrush : QBrush(state_.brush.color)); return;
    case 0x5A:
      painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter_.fillRect(box, state_.brush.color);
      return;
    default: break;
  }
  if (!image || image->isNull()) return;
  // Only the part of the source inside the bitmap is copied, to the part of
  // the destination it covers.
  const QRectF src = src_rect.normalized();
  const QRectF inside = src & QRectF(image->rect());
  if (inside.isEmpty() || src.width() <= 0 || src.height() <= 0) return;
  const bool flip_x = dest.width() < 0, flip_y = dest.height() < 0;
  const double fx = box.width() / src.width(), fy = box.height() / src.height();
  // With src from -10 to 10, a 40 wide box at 0 and fx 2, the inside part is 0 to 10 and lands at
  // 20, 20 wide. Mirrored, it is measured from the right edge: 40 - 20 * 2 = 0.
  const double left = flip_x ? box.right() - (inside.right() - src.left()) * fx
                             : box.left() + (inside.left() - src.left()) * fx;
  const double top = flip_y ? box.bottom() - (inside.bottom() - src.top()) * fy
                            : box.top() + (inside.top() - src.top()) * fy;
  const QRectF target(left, top, inside.width() * fx, inside.height() * fy);
  QImage part = image->copy(inside.toAlignedRect()).mirrored(flip_x, flip_y);
  switch (op) {
    case 0xEE: painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case 0x88: painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case 0x66: painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case 0x33: painter_.setCompositionMode(QPainter::RasterOp_NotSource); break;
    case 0x44: painter_.setCompositionMode(QPainter::RasterOp_SourceAndNotDestination); break;
    case 0x11: painter_.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination); break;
    case 0xBB: painter_.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination); break;
    // Source copy and the codes not listed are drawn with the mode Prepare set.
    default: break;
  }
  painter_.drawImage(target, part);
}

}  // namespace imaging
