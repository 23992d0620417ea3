/*
 * Walks the records of a Windows metafile and turns each supported one into calls on a device
 * context. PlayWmfRecords frames a record and hands a view of just its bytes to Dispatch, which
 * decodes the parameters and calls dc, through a helper where the layout is more involved. All
 * drawing state lives in dc, so records must be played in file order. Fields are read before dc is
 * changed, so a record that proves too short leaves dc as it was.
 */
#include "imaging/qt/wmf_player.h"

#include <QString>

#include "imaging/qt/metafile_dib.h"
#include "imaging/qt/metafile_records.h"

namespace imaging {
namespace {

// Function numbers as stored after the size in each record. META_EOF is handled before Dispatch;
// META_SETMAPMODE and META_REALIZEPALETTE have no case there and fall through to its default.
enum : uint16_t {
  META_EOF = 0x0000, META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_CREATEPALETTE = 0x00F7,
  META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETPOLYFILLMODE = 0x0106,
  META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142, META_DELETEOBJECT = 0x01F0, META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C, META_OFFSETWINDOWORG = 0x020F, META_LINETO = 0x0213, META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410,
  META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C,
  META_CREATEREGION = 0x06FF, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
  META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32, META_DIBSTRETCHBLT = 0x0B41,
  META_SETDIBTODEV = 0x0D33, META_STRETCHDIB = 0x0F43,
};

// Parameter i (0-based) as a signed 16-bit value.
int P(const TRecordView& r, size_t i) { return r.I16(6 + 2 * i); }
// A 32-bit value takes two parameter places, so the parameter after P32(r, 0) has index 2.
uint32_t P32(const TRecordView& r, size_t i) { return r.U32(6 + 2 * i); }

// A rectangle given as bottom, right, top, left from parameter i.
QRectF Box(const TRecordView& r, size_t i) {
  return QRectF(QPointF(P(r, i + 3), P(r, i + 2)), QPointF(P(r, i + 1), P(r, i)));
}

// The points follow their count directly and, unlike most parameters, store x before y. With
// count_param 0 the count is at byte 6 and the first point at byte 8.
QPolygonF Points(const TRecordView& r, size_t count_param) {
  const size_t first = 6 + 2 * (count_param + 1);
  const size_t n = r.CheckedCount(r.U16(6 + 2 * count_param), first, 4);
  QPolygonF points;
  for (size_t i = 0; i < n; ++i) points.append(QPointF(r.I16(first + 4 * i), r.I16(first + 4 * i + 2)));
  return points;
}

std::vector<QPolygonF> PolyPolygon(const TRecordView& r) {
  const size_t polys = r.CheckedCount(r.U16(6), 8, 2);
  // All the point counts come before all the points, so one offset runs on through the polygons.
  // With counts 3 and 4 the points start at byte 12 and those of the second polygon at byte 24.
  size_t at = 8 + 2 * polys;
  std::vector<QPolygonF> out;
  for (size_t p = 0; p < polys; ++p) {
    const size_t n = r.CheckedCount(r.U16(8 + 2 * p), at, 4);
    QPolygonF poly;
    for (size_t i = 0; i < n; ++i, at += 4) poly.append(QPointF(r.I16(at), r.I16(at + 2)));
    out.push_back(poly);
  }
  return out;
}

// A DIB that fills the record from `at` on: info block, then pixels.
std::optional<QImage> TrailingDib(const TRecordView& r, size_t at) {
  const size_t info = DibInfoSize(r, at);
  if (!r.Has(at, info)) return std::nullopt;
  // The pixels get whatever the record has left after the info block; Has was checked first, so
  // the subtraction cannot wrap.
  const size_t bits = r.Size() - at - info;
  return DecodeMetafileDib(r.Bytes(at, info), info, r.Bytes(at + info, bits), bits);
}

QString AnsiText(const TRecordView& r, size_t at, size_t count) {
  const uint8_t* s = r.Bytes(at, count);
  QString text;
  for (size_t i = 0; i < count; ++i) text.append(QChar(s[i]));  // Windows-1252 taken as Latin-1
  return text;
}

TGdiFont FontOf(const TRecordView& r) {
  TGdiFont f;
  f.height = P(r, 0);
  f.width = P(r, 1);
  f.escapement = P(r, 2);
  // Parameter 3, between escapement and weight, is not read. The weight ends at byte 15 and the
  // single-byte flags start at 16.
  f.weight = P(r, 4);
  f.italic = r.U8(16) != 0;
  f.underline = r.U8(17) != 0;
  f.strike_out = r.U8(18) != 0;
  // The face name takes at most 32 bytes but may be cut short by the end of the record; it ends at
  // the first zero byte or, without one, at the end of that room.
  const size_t room = r.Size() > 24 ? std::min<size_t>(32, r.Size() - 24) : 0;
  QString name = AnsiText(r, 24, room);
  const qsizetype nul = name.indexOf(QChar(0));
  f.face = nul >= 0 ? name.left(nul) : name;
  return f;
}

void ExtTextOut(const TRecordView& r, TMetafileDc& dc) {
  const QPointF reference(P(r, 1), P(r, 0));
  const size_t count = r.U16(10);
  const int options = r.U16(12);
  size_t at = 14;
  QRectF box;
  // Only with one of these option bits set does a rectangle stand before the text. It comes as
  // left, top, right, bottom, and its 8 bytes push the text from byte 14 to 22.
  if (options & 0x6) {
    box = QRectF(QPointF(r.I16(14), r.I16(16)), QPointF(r.I16(18), r.I16(20)));
    at += 8;
  }
  const QString text = AnsiText(r, at, count);
  // Text is padded to a whole word: 5 characters from byte 14 are followed by the spacing at byte
  // 20.
  at += count + (count & 1);
  std::vector<double> dx;
  // Character spacing is optional. Unless a value for every character fits in the record, dx stays
  // empty and none is used.
  if (r.Has(at, 2 * count))
    for (size_t i = 0; i < count; ++i) dx.push_back(r.I16(at + 2 * i));
  dc.Text(reference, text, dx, options, box);
}

void TextOut(const TRecordView& r, TMetafileDc& dc) {
  const size_t count = r.U16(6);
  // The position follows the padded text, y first: with 5 characters y is at byte 14 and x at byte
  // 16.
  const size_t after = 8 + count + (count & 1);
  const QString text = AnsiText(r, 8, count);
  dc.Text(QPointF(r.I16(after + 2), r.I16(after)), text, {}, 0, QRectF());
}

// DIBBITBLT and DIBSTRETCHBLT without a bitmap carry one reserved word
// after the raster operation.
void DibBlt(const TRecordView& r, TMetafileDc& dc, bool stretch) {
  // Record sizes in words when no bitmap follows, counting the 3 header words, the operation and
  // the reserved word; anything longer is taken to hold a bitmap.
  const size_t without_dib_words = stretch ? 14 : 12;
  const bool has_dib = r.Size() / 2 > without_dib_words;
  const size_t k = has_dib ? 2 : 3;  // index of the first parameter after the operation
  const uint32_t rop = P32(r, 0);
  const double sh = P(r, k), sw = stretch ? P(r, k + 1) : 0;
  const size_t s = stretch ? k + 2 : k;  // ySrc
  const double sy = P(r, s), sx = P(r, s + 1);
  const double h = P(r, s + 2), w = P(r, s + 3), y = P(r, s + 4), x = P(r, s + 5);
  // The bitmap starts right after the six source and target values: at byte 22 for the plain form,
  // at byte 26 for the stretching one, which has two more words.
  const std::optional<QImage> image = has_dib ? TrailingDib(r, 6 + 2 * (s + 6)) : std::nullopt;
  const QRectF src = stretch ? QRectF(sx, sy, sw, sh) : QRectF(sx, sy, w, h);
  // Blit is called even without an image, because some raster operations, such as a pattern fill,
  // need no source.
  dc.Blit(QRectF(x, y, w, h), image ? &*image : nullptr, src, rop);
}

void StretchDib(const TRecordView& r, TMetafileDc& dc) {
  const uint32_t rop = P32(r, 0);
  const double sh = P(r, 3), sw = P(r, 4), sy = P(r, 5), sx = P(r, 6);
  const double h = P(r, 7), w = P(r, 8), y = P(r, 9), x = P(r, 10);
  const std::optional<QImage> image = TrailingDib(r, 28);
  // The record counts source rows from the bottom of the bitmap, the image from its top. For a
  // height of 100, sy 10 and sh 30 the source starts at row 60.
  if (image) dc.Blit(QRectF(x, y, w, h), &*image, QRectF(sx, image->height() - sy - sh, sw, sh), rop);
}

void SetDibToDev(const TRecordView& r, TMetafileDc& dc) {
  const double sy = P(r, 3), sx = P(r, 4), h = P(r, 5), w = P(r, 6), y = P(r, 7), x = P(r, 8);
  const std::optional<QImage> image = TrailingDib(r, 24);
  // This record has no raster operation and no separate source size, so a fixed operation is
  // passed and the target size serves for both rectangles.
  if (image) dc.Blit(QRectF(x, y, w, h), &*image, QRectF(sx, image->height() - sy - h, w, h), 0x00CC0020);
}

void Dispatch(uint16_t function, const TRecordView& r, TMetafileDc& dc, const TMetafileHeader& header) {
  using Kind = TMetafileDc::ArcKind;
  const int slot_count = header.object_count;
  switch (function) {
    case META_SAVEDC: dc.Save(); break;
    case META_RESTOREDC: dc.Restore(P(r, 0)); break;
    case META_SETBKMODE: dc.SetBkMode(P(r, 0)); break;
    case META_SETPOLYFILLMODE: dc.SetFillMode(P(r, 0)); break;
    case META_SETTEXTALIGN: dc.SetTextAlign(r.U16(6)); break;
    case META_SETBKCOLOR: dc.SetBkColor(ColorOfRef(P32(r, 0))); break;
    case META_SETTEXTCOLOR: dc.SetTextColor(ColorOfRef(P32(r, 0))); break;
    case META_SETWINDOWORG: dc.SetWindowOrg(QPointF(P(r, 1), P(r, 0))); break;
    case META_SETWINDOWEXT: dc.SetWindowExt(QSizeF(P(r, 1), P(r, 0))); break;
    case META_OFFSETWINDOWORG: dc.SetWindowOrg(dc.WindowOrg() + QPointF(P(r, 1), P(r, 0))); break;
    case META_SCALEWINDOWEXT: {
      const int yd = P(r, 0), yn = P(r, 1), xd = P(r, 2), xn = P(r, 3);
      // A zero divisor leaves the window extent alone. The extent is floating point, so a width of
      // 5 scaled by 1/2 becomes 2.5.
      if (xd != 0 && yd != 0)
        dc.SetWindowExt(QSizeF(dc.WindowExt().width() * xn / xd, dc.WindowExt().height() * yn / yd));
      break;
    }
    case META_SELECTOBJECT: dc.SelectObject(r.U16(6)); break;
    case META_DELETEOBJECT: dc.DeleteObject(r.U16(6)); break;
    case META_CREATEPENINDIRECT:
      // The pen width is stored as a point, of which only x is used; that is why the colour starts
      // at byte 12, not 10. The last field marks a zero width.
      dc.AddObject(TGdiPen{r.U16(6), static_cast<double>(P(r, 1)), ColorOfRef(r.U32(12)), P(r, 1) == 0},
                   slot_count);
      break;
    case META_CREATEBRUSHINDIRECT:
      dc.AddObject(TGdiBrush{r.U16(6), ColorOfRef(r.U32(8)), r.U16(12), {}}, slot_count);
      break;
    case META_DIBCREATEPATTERNBRUSH: {
      TGdiBrush brush{6, Qt::black, 0, {}};
      // The brush is added even if no bitmap could be decoded, because later records refer to
      // objects by slot number.
      if (std::optional<QImage> image = TrailingDib(r, 10)) brush.pattern = *image;
      dc.AddObject(brush, slot_count);
      break;
    }
    case META_CREATEFONTINDIRECT: dc.AddObject(FontOf(r), slot_count); break;
    case META_CREATEPALETTE:
    case META_CREATEPATTERNBRUSH:
    // Objects that are not drawn with still take a slot; without the placeholder, later select and
    // delete records would hit the wrong objects.
    case META_CREATEREGION: dc.AddObject(TGdiPlaceholder{}, slot_count); break;
    case META_MOVETO: dc.MoveTo(QPointF(P(r, 1), P(r, 0))); break;
    case META_LINETO: dc.LineTo(QPointF(P(r, 1), P(r, 0))); break;
    case META_POLYLINE: dc.Polyline(Points(r, 0)); break;
    case META_POLYGON: dc.Polygon(Points(r, 0)); break;
    case META_POLYPOLYGON: dc.PolyPolygon(PolyPolygon(r)); break;
    case META_RECTANGLE: dc.Rectangle(Box(r, 0)); break;
    case META_ELLIPSE: dc.Ellipse(Box(r, 0)); break;
    // The corner ellipse's height and width come first, so the box starts at parameter 2.
    case META_ROUNDRECT: dc.RoundRect(Box(r, 2), QSizeF(P(r, 1), P(r, 0))); break;
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
      const Kind kind = function == META_ARC ? Kind::Arc : function == META_PIE ? Kind::Pie : Kind::Chord;
      // Reverse order again: end point, start point, then the box. The start point is passed to
      // ArcShape first.
      dc.ArcShape(Box(r, 4), QPointF(P(r, 3), P(r, 2)), QPointF(P(r, 1), P(r, 0)), kind);
      break;
    }
    case META_INTERSECTCLIPRECT: dc.IntersectClipRect(Box(r, 0)); break;
    case META_EXCLUDECLIPRECT: dc.ExcludeClipRect(Box(r, 0)); break;
    case META_TEXTOUT: TextOut(r, dc); break;
    case META_EXTTEXTOUT: ExtTextOut(r, dc); break;
    case META_DIBBITBLT: DibBlt(r, dc, false); break;
    case META_DIBSTRETCHBLT: DibBlt(r, dc, true); break;
    case META_STRETCHDIB: StretchDib(r, dc); break;
    case META_SETDIBTODEV: SetDibToDev(r, dc); break;
    default: break;  // mapping mode and viewport: the target keeps the viewport
  }
}

}  // namespace

void PlayWmfRecords(const std::vector<uint8_t>& bytes, const TMetafileHeader& header, TMetafileDc& dc) {
  // The loop has no other bound than this, so records_end must not exceed bytes.size().
  const size_t end = static_cast<size_t>(header.records_end);
  for (size_t at = static_cast<size_t>(header.records_offset); at + 6 <= end;) {
    const TRecordView head(bytes.data() + at, 6);
    // Doubled in 64 bits: a size of 0x80000000 words would wrap to 0 in 32 bits.
    const uint64_t size = uint64_t{head.U32(0)} * 2;
    const uint16_t function = head.U16(4);
    // A size below 6 could not hold its own header, and 0 would keep the loop on the same record
    // for ever. As at + 6 <= end holds, end - at cannot wrap.
    if (size < 6 || size > end - at || function == META_EOF) return;
    try {
      Dispatch(function, TRecordView(bytes.data() + at, static_cast<size_t>(size)), dc, header);
    } catch (const ERecordShort&) {
      // A record whose fields do not fit is skipped.
    }
    at += static_cast<size_t>(size);
  }
}

}  // namespace imaging
