/*
 * Walks the records of an enhanced metafile and turns them into calls on a TMetafileDc, which
 * receives the drawing state as well as the shapes. PlayEmfRecords checks each record's size and
 * hands Dispatch a view of that record alone; Dispatch chooses by type, and the helpers read
 * fields at byte offsets from the record's start, where type and size take the first 8 bytes.
 * Fields that do not fit raise ERecordShort, which drops that record and lets the next one play.
 * File order matters, since later records use the objects, mapping and path set up by earlier
 * ones.
 */
#include "imaging/qt/emf_player.h"

#include <QString>

#include "imaging/qt/metafile_dib.h"
#include "imaging/qt/metafile_records.h"

namespace imaging {
namespace {

enum : uint32_t {
  EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14,
  EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
  EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47, EMR_LINETO = 54, EMR_ARCTO = 55,
  EMR_MOVETOEX = 27, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
  EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_SETDIBITSTODEVICE = 80,
  EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91,
  EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95,
};

QPointF Point(const TRecordView& r, size_t at) { return QPointF(r.I32(at), r.I32(at + 4)); }
QSizeF Size(const TRecordView& r, size_t at) { return QSizeF(r.I32(at), r.I32(at + 4)); }
// Corners, not a size: four fields of 4 bytes, so a box at 8 ends before 24, where the round
// rectangle's corner size and the arcs' points begin. The corners are not sorted, so the width can
// be negative.
QRectF Box(const TRecordView& r, size_t at) {
  return QRectF(QPointF(r.I32(at), r.I32(at + 4)), QPointF(r.I32(at + 8), r.I32(at + 12)));
}

// Points after a count at `count_at`: 32-bit pairs or 16-bit pairs.
QPolygonF Points(const TRecordView& r, size_t count_at, bool small) {
  const size_t item = small ? 4 : 8;
  // Checked before reserve, so that a false count cannot ask for memory. With the count at 24,
  // 16-bit points start at 28 and the third lies at 36.
  const size_t n = r.CheckedCount(r.U32(count_at), count_at + 4, item);
  QPolygonF points;
  points.reserve(static_cast<qsizetype>(n));
  for (size_t i = 0; i < n; ++i) {
    const size_t at = count_at + 4 + i * item;
    points.append(small ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4)));
  }
  return points;
}

// Poly-polygons and poly-polylines: polygon count at 24, point count at 28,
// the counts, then the points.
std::vector<QPolygonF> PolyPoints(const TRecordView& r, bool small) {
  const size_t polys = r.CheckedCount(r.U32(24), 32, 4);
  const size_t item = small ? 4 : 8;
  // With two polygons the counts lie at 32 and 36 and the points begin at 40.
  const size_t first_point = 32 + 4 * polys;
  const size_t total = r.CheckedCount(r.U32(28), first_point, item);
  std::vector<QPolygonF> out;
  size_t next = 0;
  for (size_t p = 0; p < polys; ++p) {
    const uint32_t count = r.U32(32 + 4 * p);
    // next does not pass total, so the subtraction cannot wrap. With a total of 5 and counts 3 and
    // 4, the second finds 4 > 2 and the whole record is dropped.
    if (count > total - next) throw ERecordShort();
    QPolygonF poly;
    for (uint32_t i = 0; i < count; ++i, ++next) {
      const size_t at = first_point + next * item;
      poly.append(small ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4)));
    }
    out.push_back(poly);
  }
  return out;
}

// The six floats are stored in the order that QTransform takes them: the 2 by 2 matrix by rows,
// then the shift.
QTransform XForm(const TRecordView& r, size_t at) {
  return QTransform(r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20));
}

// A bitmap given by offset and size fields of the record.
std::optional<QImage> RecordDib(const TRecordView& r, size_t off_bmi, size_t off_bits) {
  // Each offset, counted from the record's start, is followed by its size: for StretchDibits 48
  // and 52 describe the header, 56 and 60 the pixels.
  const uint32_t bmi_at = r.U32(off_bmi), bmi_size = r.U32(off_bmi + 4);
  const uint32_t bits_at = r.U32(off_bits), bits_size = r.U32(off_bits + 4);
  // No header means a record without a bitmap, as with blits that only paint with the brush.
  if (bmi_size == 0) return std::nullopt;
  return DecodeMetafileDib(r.Bytes(bmi_at, bmi_size), bmi_size, r.Bytes(bits_at, bits_size), bits_size);
}

// The source rectangle of a DIB given from its bottom row up.
QRectF FromBottom(const QImage& image, double x, double y, double w, double h) {
  // In an image 100 high, y 10 and h 20 give the top row 100 - 10 - 20 = 70.
  return QRectF(x, image.height() - y - h, w, h);
}

TGdiFont FontOf(const TRecordView& r) {
  TGdiFont f;
  f.height = r.I32(12);
  f.width = r.I32(16);
  f.escapement = r.I32(20);
  f.weight = r.I32(28);
  f.italic = r.U8(32) != 0;
  f.underline = r.U8(33) != 0;
  f.strike_out = r.U8(34) != 0;
  const uint8_t* face = r.Bytes(40, 64);
  QString name;
  // Up to 32 little-endian UTF-16 units; a name that fills them all has no closing zero.
  for (int i = 0; i < 32; ++i) {
    const char16_t c = static_cast<char16_t>(face[2 * i] | face[2 * i + 1] << 8);
    if (c == 0) break;
    name.append(QChar(c));
  }
  f.face = name;
  return f;
}

void TextOut(const TRecordView& r, TMetafileDc& dc, bool wide) {
  const QPointF reference = Point(r, 36);
  const uint32_t chars = r.U32(44), at = r.U32(48), options = r.U32(52);
  const QRectF opaque = Box(r, 56);
  const uint32_t dx_at = r.U32(72);
  QString text;
  const size_t n = r.CheckedCount(chars, at, wide ? 2 : 1);
  const uint8_t* s = r.Bytes(at, n * (wide ? 2 : 1));
  for (size_t i = 0; i < n; ++i)
    text.append(wide ? QChar(static_cast<char16_t>(s[2 * i] | s[2 * i + 1] << 8)) : QChar(s[i]));
  std::vector<double> dx;
  // The advances are optional: when absent or not fitting, dx stays empty and the text is passed
  // on all the same. Three characters need 12 bytes.
  if (dx_at != 0 && r.Has(dx_at, 4 * n))
    for (size_t i = 0; i < n; ++i) dx.push_back(r.I32(dx_at + 4 * i));
  dc.Text(reference, text, dx, static_cast<int>(options), opaque);
}

void CreatePen(const TRecordView& r, TMetafileDc& dc, bool extended) {
  TGdiPen pen;
  if (extended) {
    pen.style = static_cast<int>(r.U32(28));
    pen.width = r.U32(32);
    pen.color = ColorOfRef(r.U32(40));
    pen.cosmetic = (pen.style & 0xF0000) == 0 || pen.width == 0;  // PS_COSMETIC
    // Only the low four bits, the line style, are replaced: 0x10200 becomes 0x10205 and keeps its
    // type and cap.
    if (r.U32(36) == 1) pen.style = (pen.style & ~0x0F) | 5;  // a null brush draws nothing
  } else {
    pen.style = static_cast<int>(r.U32(12));
    pen.width = r.I32(16);
    // The width at 16 is a point of which only x is read, so the colour is at 24.
    pen.color = ColorOfRef(r.U32(24));
    pen.cosmetic = pen.width == 0;
  }
  dc.PutObject(r.U32(8), pen);
}

void CreateBrush(const TRecordView& r, TMetafileDc& dc) {
  TGdiBrush brush;
  brush.style = static_cast<int>(r.U32(12));
  brush.color = ColorOfRef(r.U32(16));
  brush.hatch = static_cast<int>(r.U32(20));
  dc.PutObject(r.U32(8), brush);
}

void CreatePatternBrush(const TRecordView& r, TMetafileDc& dc) {
  TGdiBrush brush;
  brush.style = 6;
  // A bitmap that is absent or cannot be decoded gives a black brush, so the object number is
  // still filled for later records.
  if (std::optional<QImage> image = RecordDib(r, 16, 24)) brush.pattern = *image;
  else brush.color = Qt::black;
  dc.PutObject(r.U32(8), brush);
}

void ClipRegion(const TRecordView& r, TMetafileDc& dc) {
  const uint32_t data_size = r.U32(8);
  const int mode = static_cast<int>(r.U32(12));
  std::vector<QRectF> rects;
  // The region data starts at 16 with a 32-byte header that has the rectangle count 8 bytes in,
  // hence 24 for the count and 48 for the first rectangle. With less data the list stays empty and
  // SelectClipRegion gets it together with the mode.
  if (data_size >= 32) {
    const size_t n = r.CheckedCount(r.U32(16 + 8), 16 + 32, 16);
    for (size_t i = 0; i < n; ++i) rects.push_back(Box(r, 48 + 16 * i));
  }
  dc.SelectClipRegion(rects, mode);
}

void StretchDibits(const TRecordView& r, TMetafileDc& dc) {
  const double x = r.I32(24), y = r.I32(28), sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
  const uint32_t rop = r.U32(68);
  const double w = r.I32(72), h = r.I32(76);
  const std::optional<QImage> image = RecordDib(r, 48, 56);
  // The blit goes ahead without a bitmap, because some raster operations use only the brush and
  // the destination.
  dc.Blit(QRectF(x, y, w, h), image ? &*image : nullptr, image ? FromBottom(*image, sx, sy, sw, sh) : QRectF(), rop);
}

void SetDibitsToDevice(const TRecordView& r, TMetafileDc& dc) {
  const double x = r.I32(24), y = r.I32(28), sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
  const std::optional<QImage> image = RecordDib(r, 48, 56);
  // Not scaled: the source size is also the destination size. Without a bitmap there is nothing to
  // copy.
  if (image) dc.Blit(QRectF(x, y, sw, sh), &*image, FromBottom(*image, sx, sy, sw, sh), 0x00CC0020);
}

// BitBlt and StretchBlt: the source is a device whose top row is 0.
void Blt(const TRecordView& r, TMetafileDc& dc, bool stretch) {
  const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
  const uint32_t rop = r.U32(40);
  const double sx = r.I32(44), sy = r.I32(48);
  const std::optional<QImage> image = RecordDib(r, 84, 92);
  // A BitBlt record has no source size, so it takes the destination's; StretchBlt adds the two
  // fields at 100 and 104.
  const double sw = stretch ? r.I32(100) : dest.width(), sh = stretch ? r.I32(104) : dest.height();
  dc.Blit(dest, image ? &*image : nullptr, QRectF(sx, sy, sw, sh), rop);
}

void Dispatch(uint32_t type, const TRecordView& r, TMetafileDc& dc) {
  using Kind = TMetafileDc::ArcKind;
  switch (type) {
    case EMR_POLYBEZIER: dc.PolyBezier(Points(r, 24, false)); break;
    case EMR_POLYBEZIER16: dc.PolyBezier(Points(r, 24, true)); break;
    case EMR_POLYGON: dc.Polygon(Points(r, 24, false)); break;
    case EMR_POLYGON16: dc.Polygon(Points(r, 24, true)); break;
    case EMR_POLYLINE: dc.Polyline(Points(r, 24, false)); break;
    case EMR_POLYLINE16: dc.Polyline(Points(r, 24, true)); break;
    case EMR_POLYBEZIERTO: dc.PolyBezierTo(Points(r, 24, false)); break;
    case EMR_POLYBEZIERTO16: dc.PolyBezierTo(Points(r, 24, true)); break;
    case EMR_POLYLINETO: dc.PolylineTo(Points(r, 24, false)); break;
    case EMR_POLYLINETO16: dc.PolylineTo(Points(r, 24, true)); break;
    case EMR_POLYPOLYLINE: dc.PolyPolyline(PolyPoints(r, false)); break;
    case EMR_POLYPOLYLINE16: dc.PolyPolyline(PolyPoints(r, true)); break;
    case EMR_POLYPOLYGON: dc.PolyPolygon(PolyPoints(r, false)); break;
    case EMR_POLYPOLYGON16: dc.PolyPolygon(PolyPoints(r, true)); break;
    case EMR_SETWINDOWEXTEX: dc.SetWindowExt(Size(r, 8)); break;
    case EMR_SETWINDOWORGEX: dc.SetWindowOrg(Point(r, 8)); break;
    case EMR_SETVIEWPORTEXTEX: dc.SetViewportExt(Size(r, 8)); break;
    case EMR_SETVIEWPORTORGEX: dc.SetViewportOrg(Point(r, 8)); break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      // Numerator and denominator per axis, x at 8 and 12, y at 16 and 20. A zero denominator
      // leaves the extent alone; a width of 200 with 3 over 4 becomes 150, in floating point, so
      // no fraction is cut off.
      const int xd = r.I32(12), yd = r.I32(20);
      if (xd == 0 || yd == 0) break;
      const QSizeF e = type == EMR_SCALEWINDOWEXTEX ? dc.WindowExt() : dc.ViewportExt();
      const QSizeF scaled(e.width() * r.I32(8) / xd, e.height() * r.I32(16) / yd);
      if (type == EMR_SCALEWINDOWEXTEX) dc.SetWindowExt(scaled); else dc.SetViewportExt(scaled);
      break;
    }
    case EMR_SETMAPMODE: dc.SetMapMode(static_cast<int>(r.U32(8))); break;
    case EMR_SETBKMODE: dc.SetBkMode(static_cast<int>(r.U32(8))); break;
    case EMR_SETPOLYFILLMODE: dc.SetFillMode(static_cast<int>(r.U32(8))); break;
    case EMR_SETTEXTALIGN: dc.SetTextAlign(static_cast<int>(r.U32(8))); break;
    case EMR_SETTEXTCOLOR: dc.SetTextColor(ColorOfRef(r.U32(8))); break;
    case EMR_SETBKCOLOR: dc.SetBkColor(ColorOfRef(r.U32(8))); break;
    case EMR_EXCLUDECLIPRECT: dc.ExcludeClipRect(Box(r, 8)); break;
    case EMR_INTERSECTCLIPRECT: dc.IntersectClipRect(Box(r, 8)); break;
    case EMR_SAVEDC: dc.Save(); break;
    // Signed, as GDI counts negative levels back from the latest save, -1 being that one.
    case EMR_RESTOREDC: dc.Restore(r.I32(8)); break;
    case EMR_SETWORLDTRANSFORM: dc.SetWorldTransform(XForm(r, 8)); break;
    case EMR_MODIFYWORLDTRANSFORM: dc.ModifyWorldTransform(XForm(r, 8), static_cast<int>(r.U32(32))); break;
    case EMR_SELECTOBJECT: dc.SelectObject(r.U32(8)); break;
    case EMR_DELETEOBJECT: dc.DeleteObject(r.U32(8)); break;
    case EMR_CREATEPEN: CreatePen(r, dc, false); break;
    case EMR_EXTCREATEPEN: CreatePen(r, dc, true); break;
    case EMR_CREATEBRUSHINDIRECT: CreateBrush(r, dc); break;
    case EMR_CREATEDIBPATTERNBRUSHPT: CreatePatternBrush(r, dc); break;
    case EMR_EXTCREATEFONTINDIRECTW: dc.PutObject(r.U32(8), FontOf(r)); break;
    case EMR_MOVETOEX: dc.MoveTo(Point(r, 8)); break;
    case EMR_LINETO: dc.LineTo(Point(r, 8)); break;
    case EMR_RECTANGLE: dc.Rectangle(Box(r, 8)); break;
    case EMR_ROUNDRECT: dc.RoundRect(Box(r, 8), Size(r, 24)); break;
    case EMR_ELLIPSE: dc.Ellipse(Box(r, 8)); break;
    case EMR_ARC: dc.ArcShape(Box(r, 8), Point(r, 24), Point(r, 32), Kind::Arc); break;
    case EMR_ARCTO: dc.ArcShape(Box(r, 8), Point(r, 24), Point(r, 32), Kind::ArcTo); break;
    case EMR_CHORD: dc.ArcShape(Box(r, 8), Point(r, 24), Point(r, 32), Kind::Chord); break;
    case EMR_PIE: dc.ArcShape(Box(r, 8), Point(r, 24), Point(r, 32), Kind::Pie); break;
    case EMR_BEGINPATH: dc.BeginPath(); break;
    case EMR_ENDPATH: dc.EndPath(); break;
    case EMR_CLOSEFIGURE: dc.CloseFigure(); break;
    case EMR_FILLPATH: dc.FillPath(); break;
    case EMR_STROKEPATH: dc.StrokePath(); break;
    case EMR_STROKEANDFILLPATH: dc.StrokeAndFillPath(); break;
    case EMR_ABORTPATH: dc.AbortPath(); break;
    case EMR_SELECTCLIPPATH: dc.SelectClipPath(static_cast<int>(r.U32(8))); break;
    case EMR_EXTSELECTCLIPRGN: ClipRegion(r, dc); break;
    case EMR_EXTTEXTOUTW: TextOut(r, dc, true); break;
    case EMR_EXTTEXTOUTA: TextOut(r, dc, false); break;
    case EMR_STRETCHDIBITS: StretchDibits(r, dc); break;
    case EMR_SETDIBITSTODEVICE: SetDibitsToDevice(r, dc); break;
    case EMR_BITBLT: Blt(r, dc, false); break;
    case EMR_STRETCHBLT: Blt(r, dc, true); break;
    default: break;  // comments (EMF+ included) and records without drawing
  }
}

}  // namespace

// records_end must not exceed bytes.size(): the loop measures against it alone.
void PlayEmfRecords(const std::vector<uint8_t>& bytes, const TMetafileHeader& header, TMetafileDc& dc) {
  const size_t end = static_cast<size_t>(header.records_end);
  for (size_t at = static_cast<size_t>(header.records_offset); at + 8 <= end;) {
    const TRecordView head(bytes.data() + at, 8);
    const uint32_t type = head.U32(0), size = head.U32(4);
    // The size is the only way to the next record, so a bad one ends the playback and keeps what
    // is drawn; a size of 0 would otherwise repeat the same record for ever.
    if (size < 8 || size % 4 != 0 || size > end - at) return;
    if (type == EMR_EOF) return;
    try {
      Dispatch(type, TRecordView(bytes.data() + at, size), dc);
    } catch (const ERecordShort&) {
      // A record whose fields do not fit is skipped.
    }
    at += size;
  }
}

}  // namespace imaging
