/*
 * Keeps annotation marks in picture coordinates and draws each one as a bitmap stretched to its
 * zoomed screen rectangle. The editor owns the marks in a list whose order is the painting order,
 * and passes zoom, selection, bounds and resolution on to them. A selected mark gets a resizer on
 * the view's inner widget; what the user drags there is converted back to picture coordinates,
 * clipped and placed again. The mark setters defined here end by asking that widget for a repaint.
 */
#include "imaging/qt/annotation_marks.h"

#include <algorithm>

#include <QPainter>
#include <QWidget>

#include "imaging/arithmetic.h"
#include "imaging/qt/dib_image.h"
#include "imaging/qt/image_scroll_box.h"
#include "platform/base/exception.h"

namespace imaging {
namespace {

// Zoom is a percentage: 150 at zoom 50 gives 75 on screen.
int ToScreen(int32_t value, double zoom) {
  return static_cast<int>(Round(static_cast<long double>(value) * zoom / 100));
}

// The inverse of ToScreen, but only up to rounding: 101 at zoom 33 shows at 33 and comes back as
// 100. The zoom must not be 0.
int32_t FromScreen(int value, double zoom) {
  return static_cast<int32_t>(Round(static_cast<long double>(value) * 100 / zoom));
}

QColor ToQ(ui::Color c) { return ui::ToQColor(c); }

// The bitmap of a mark, filled with one colour (transparent by default).
QImage Blank(const TAnnotationRect& r, QColor fill = Qt::transparent) {
  // Right and Bottom are inclusive, so Left 10 and Right 19 make 10 pixels. The minimum of 1 keeps
  // a reversed rectangle from giving a null image, which QPainter cannot draw on.
  const int w = std::max(1, r.Right - r.Left + 1);
  const int h = std::max(1, r.Bottom - r.Top + 1);
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

QFont ToQFont(const TAnnotationFont& f, int pixel_size) {
  QFont font(QString::fromStdString(f.Name));
  // Qt accepts only pixel sizes above 0, so small text at a low resolution is held at 1.
  font.setPixelSize(std::max(1, pixel_size));
  font.setBold(f.Bold);
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  font.setStrikeOut(f.StrikeOut);
  return font;
}

}  // namespace

// --- TGenericMark ------------------------------------------------------------

TGenericMark::TGenericMark(TAnnotationsEditor* owner)
    : editor_(owner ? *owner : throw base::Exception("Invalid Parent for Mark")) {
  // A new mark takes the editor's values as they stand; later changes reach it through the
  // editor's setters.
  bounds_limit_ = editor_.Bounds();
  pixels_per_inch_ = editor_.PixelsPerInch();
}

// The mark deletes the resizer it made, whose callbacks capture this.
TGenericMark::~TGenericMark() { delete resizer_.data(); }

void TGenericMark::Changed() const { editor_.Repaint(); }

void TGenericMark::SetRect(const TAnnotationRect& value) {
  // An empty limit means no clipping.
  rect_ = bounds_limit_.IsEmpty() ? value : ClipToBounds(value, bounds_limit_);
  PlaceOnScreen();
}

void TGenericMark::SetZoom(double value) {
  // Falling back to 100 for zero or negative values also keeps the divisor in FromScreen above 0.
  zoom_ = value > 0 ? value : 100;
  PlaceOnScreen();
}

void TGenericMark::PlaceOnScreen() {
  const int l = ToScreen(rect_.Left, zoom_), t = ToScreen(rect_.Top, zoom_);
  const int r = ToScreen(rect_.Right, zoom_), b = ToScreen(rect_.Bottom, zoom_);
  bounds_ = QRect(l, t, r - l, b - t);
  // Remembers the rectangle as computed from rect_. Dragging alters only bounds_, so comparing the
  // two later tells which edges moved.
  placed_ = bounds_;
  if (resizer_ && selected_) resizer_->FollowTarget();
  Changed();
}

int TGenericMark::BoxSize() const { return resizer_ ? resizer_->BoxSize() : 5; }

// The resizer is made at the first selection that finds a surface, then kept; deselecting only
// hides it. Calling this again with the current value is useful, because it checks the visibility
// of the mark and of the editor anew.
void TGenericMark::SetSelected(bool value) {
  selected_ = value;
  if (value && !resizer_ && editor_.Surface()) {
    resizer_ = new TControlResizer(editor_.Surface());
    resizer_->SetBoxColor(ui::clBlue);
    resizer_->SetPopupMenu(editor_.PopupMenu());
    // Both callbacks ignore the rectangles they are handed and work from bounds_ and placed_.
    resizer_->OnMoved = [this](TControlResizer*, QRect, QRect) {
      TakeResizerBounds(true, placed_);
    };
    resizer_->OnResized = [this](TControlResizer*, QRect, QRect) {
      TakeResizerBounds(false, placed_);
    };
  }
  if (!resizer_) return;
  if (value && visible_ && editor_.MarksVisible())
    resizer_->SetTargetControl(this);
  else
    resizer_->SetShown(false);
}

// Only the screen rectangle changes here; rect_ follows in TakeResizerBounds.
void TGenericMark::SetTargetBounds(const QRect& bounds) { bounds_ = bounds; }

// The target rectangle, not the resizer's bounds around it: those carry the
// grab-box margin on each side.
void TGenericMark::TakeResizerBounds(bool moved, QRect before) {
  modified_ = true;
  const QRect b = bounds_;
  TAnnotationRect r = rect_;
  if (moved) {
    // A move converts the distance, not the edges, so both sides shift by the same amount and the
    // size is unchanged before clipping. At zoom 50, 10 screen pixels to the right add 20 to Left
    // and Right.
    const int dx = FromScreen(b.left() - before.left(), zoom_),
              dy = FromScreen(b.top() - before.top(), zoom_);
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  } else {
    // An edge that was not dragged keeps its picture coordinate, since a trip through the screen
    // could shift it by rounding.
    const auto edge = [this](int now, int was, int32_t kept) {
      return now == was ? kept : FromScreen(now, zoom_);
    };
    // The sums stand in for right() and bottom(), which in QRect lie one pixel further in: left 10
    // with width 9 has right() 18, while PlaceOnScreen put the edge at 19.
    r = {edge(b.left(), before.left(), r.Left), edge(b.top(), before.top(), r.Top),
         edge(b.left() + b.width(), before.left() + before.width(), r.Right),
         edge(b.top() + b.height(), before.top() + before.height(), r.Bottom)};
  }
  // Clips the result and recomputes bounds_ and placed_, so the next drag starts from the stored
  // rectangle.
  SetRect(r);
}

void TGenericMark::DrawOn(QPainter& canvas, int x, int y) const {
  // The bitmap is generally made at picture size, and drawImage scales it to the zoomed rectangle.
  canvas.drawImage(QRect(x, y, bounds_.width(), bounds_.height()), CreateBitmap());
}

void TGenericMark::SaveTo(TAnnotationMark& mark) const {
  mark.Kind = Kind();
  mark.Rect = rect_;
  mark.Visible = visible_;
  mark.Color = color_;
}

void TGenericMark::LoadFrom(const TAnnotationMark& mark) {
  // Loading goes through the setter, so a stored rectangle is clipped to the current bounds.
  SetRect(mark.Rect);
  SetVisible(mark.Visible);
  SetColor(mark.Color);
}

// --- The kinds -----------------------------------------------------------------

TTextualMark::TTextualMark(TAnnotationsEditor* owner, ui::Color color, const std::string& text)
    : TGenericMark(owner), text_(text) {
  SetColor(color);
}

void TTextualMark::SaveTo(TAnnotationMark& mark) const {
  TGenericMark::SaveTo(mark);
  mark.Text = text_;
  mark.Font = font_;
}

void TTextualMark::LoadFrom(const TAnnotationMark& mark) {
  TGenericMark::LoadFrom(mark);
  SetText(mark.Text);
  SetFont(mark.Font);
}

QImage TStickNoteMark::CreateBitmap() const {
  QImage image = Blank(Rect());
  // The shadow is 2.5 % of the width. A note 200 wide gets 5 pixels: black is filled from (5, 5),
  // and the note drawn over it leaves a strip at the right and bottom. At a width of 10 it rounds
  // to 0 and no shadow shows.
  const int s = static_cast<int>(Round(image.width() * 0.025L));
  QPainter p(&image);
  p.fillRect(QRect(s, s, image.width() - s, image.height() - s), Qt::black);
  const QRect note(0, 0, image.width() - s, image.height() - s);
  p.fillRect(note, ToQ(Color()));
  p.setPen(ToQ(Font().Color));
  // Points become picture pixels at 72 points to the inch: size 12 gives 16 pixels at 96 per inch
  // and 50 at 300.
  p.setFont(ToQFont(Font(), static_cast<int>(Round(static_cast<long double>(Font().Size) *
                                                   PixelsPerInch() / 72))));
  p.drawText(note, Qt::TextWordWrap | Qt::TextExpandTabs, QString::fromStdString(Text()));
  return image;
}

TRectangleMark::TRectangleMark(TAnnotationsEditor* owner) : TGenericMark(owner) {
  SetColor(ui::clLime);
}

QImage TRectangleMark::CreateBitmap() const {
  if (filled_) return Blank(Rect(), ToQ(Color()));
  QImage image = Blank(Rect());
  QPainter p(&image);
  const int pen = std::max(1, pen_width_);
  p.setPen(QPen(ToQ(Color()), pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  // A stroke is centred on its path, so the frame is inset by half the pen. With a pen of 4 in a
  // width of 100 the path runs from 2 to 98 and the stroke covers 0 to 100.
  p.drawRect(QRectF(pen / 2.0, pen / 2.0, image.width() - pen, image.height() - pen));
  return image;
}

void TRectangleMark::DrawOn(QPainter& canvas, int x, int y) const {
  if (!highlight_) return TGenericMark::DrawOn(canvas, x, y);
  // AND keeps the picture's detail, darkened by the colour; transparent
  // pixels of a frame must stay white for it.
  QImage bitmap = CreateBitmap();
  QImage opaque(bitmap.size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  // The temporary painter ends with this statement, before the image is used as a source.
  QPainter(&opaque).drawImage(0, 0, bitmap);
  // Without save and restore the AND mode would also apply to the marks painted next.
  canvas.save();
  canvas.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  canvas.drawImage(QRect(x, y, BoundsRect().width(), BoundsRect().height()), opaque);
  canvas.restore();
}

void TRectangleMark::SaveTo(TAnnotationMark& mark) const {
  TGenericMark::SaveTo(mark);
  mark.Highlight = highlight_;
  mark.Filled = filled_;
  mark.PenWidth = pen_width_;
}

void TRectangleMark::LoadFrom(const TAnnotationMark& mark) {
  TGenericMark::LoadFrom(mark);
  SetHighlight(mark.Highlight);
  SetFilled(mark.Filled);
  SetPenWidth(mark.PenWidth);
}

TLineMark::TLineMark(TAnnotationsEditor* owner) : TGenericMark(owner) { SetColor(ui::clNavy); }

QImage TLineMark::CreateBitmap() const {
  QImage image = Blank(Rect());
  // The largest pixel coordinates, not the sizes. Horizontal and vertical lines lie one box size
  // in from the edge, while diagonals join the corners.
  const int w = image.width() - 1, h = image.height() - 1, box = BoxSize();
  QPainter p(&image);
  p.setPen(QPen(ToQ(Color()), std::max(1, pen_width_)));
  switch (direction_) {
    case ldHorizontalTop: p.drawLine(0, box, w, box); break;
    case ldVerticalRight: p.drawLine(w - box, 0, w - box, h); break;
    case ldBottomLeftTopRight: p.drawLine(0, h, w, 0); break;
    // Also takes direction values outside the enumeration, which LoadFrom casts without a check.
    default: p.drawLine(0, 0, w, h); break;
  }
  return image;
}

void TLineMark::SaveTo(TAnnotationMark& mark) const {
  TGenericMark::SaveTo(mark);
  mark.PenWidth = pen_width_;
  mark.Direction = direction_;
}

void TLineMark::LoadFrom(const TAnnotationMark& mark) {
  TGenericMark::LoadFrom(mark);
  SetPenWidth(mark.PenWidth);
  SetDirection(static_cast<TLineDirection>(mark.Direction));
}

// The label's background is white (black under white letters); afterwards
// the pixels of Color are the ones that let the picture through.
QImage TTextMark::CreateBitmap() const {
  const QColor background = Font().Color == ui::clWhite ? Qt::black : Qt::white;
  QImage image = Blank(Rect(), background);
  {
    // The inner block ends the painter before the loop below edits the pixels directly.
    QPainter p(&image);
    p.setPen(ToQ(Font().Color));
    // The size is first multiplied by the rounded ratio to 96 per inch. At 300 that is 3, so size
    // 12 becomes 36 points and 150 pixels; at 96 the factor is 1 and the result 16 pixels.
    const long double points =
        static_cast<long double>(Font().Size) * Round(PixelsPerInch() / 96.0L);
    p.setFont(ToQFont(Font(), static_cast<int>(Round(points * PixelsPerInch() / 72))));
    p.drawText(image.rect(), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(Text()));
  }
  // The comparison ignores alpha, and a match is set to 0, which is fully transparent in this
  // format. Only exact matches go, so blended pixels at the edges of letters stay.
  const QRgb see_through = ToQ(Color()).rgb();
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((row[x] | 0xFF000000u) == (see_through | 0xFF000000u)) row[x] = 0;
  }
  return image;
}

void TImageMark::SetImage(const TDibGraphic* value) {
  // The copy is finished before the old image is released, so an exception in Assign leaves the
  // mark as it was, and passing the mark's own image works. A null or empty picture removes the
  // image, and the mark is then drawn as a filled rectangle.
  std::unique_ptr<TDibGraphic> copy;
  if (value && !value->IsEmpty()) {
    copy = std::make_unique<TDibGraphic>();
    copy->Assign(value);
  }
  image_ = std::move(copy);
  Changed();
}

QImage TImageMark::CreateBitmap() const {
  if (!image_) return Blank(Rect(), ToQ(Color()));
  return ToQImage(*image_);
}

// --- TAnnotationsEditor ----------------------------------------------------------

TAnnotationsEditor::~TAnnotationsEditor() { Clear(); }

// A kind without a case here adds nothing and answers nullptr, so callers must check the result.
TGenericMark* TAnnotationsEditor::AddKind(int32_t kind) {
  switch (kind) {
    case akStickNote: return AddStickNote();
    case akRectangle: return AddRectangle();
    case akLine: return AddLine();
    case akTextLabel: return AddTextLabel();
    default: return nullptr;
  }
}

void TAnnotationsEditor::Adopt(std::unique_ptr<TGenericMark> owned) {
  modified_ = true;
  TGenericMark* mark = owned.get();
  marks_.push_back(std::move(owned));
  // Zoom comes before selection, so that a resizer attaches to a rectangle already placed on
  // screen.
  mark->SetZoom(zoom_);
  mark->SetSelected(selected_);
}

void TAnnotationsEditor::Delete(int index) {
  Items(index);  // refuses an index outside the list
  // Erasing destroys the mark and its resizer; pointers to that mark become invalid.
  marks_.erase(marks_.begin() + index);
  Repaint();
}

void TAnnotationsEditor::Clear() {
  modified_ = true;
  while (!marks_.empty()) marks_.pop_back();
  Repaint();
}

int TAnnotationsEditor::IndexOf(const TGenericMark* mark) const {
  for (size_t i = 0; i < marks_.size(); ++i)
    if (marks_[i].get() == mark) return static_cast<int>(i);
  return -1;
}

TGenericMark* TAnnotationsEditor::MarkAt(QPoint point) const {
  if (!marks_visible_) return nullptr;
  // Searches from the newest mark back, because the newest is painted on top. The point is in
  // screen coordinates, like BoundsRect.
  for (auto it = marks_.rbegin(); it != marks_.rend(); ++it)
    if ((*it)->Visible() && (*it)->BoundsRect().contains(point)) return it->get();
  return nullptr;
}

QWidget* TAnnotationsEditor::Surface() const { return view_ ? view_->InnerImage() : nullptr; }

void TAnnotationsEditor::SetBounds(const TAnnotationRect& value) {
  bounds_ = value;
  for (auto& mark : marks_) mark->SetBoundsLimit(value);
}

void TAnnotationsEditor::SetPixelsPerInch(int value) {
  pixels_per_inch_ = value;
  for (auto& mark : marks_) mark->SetPixelsPerInch(value);
}

void TAnnotationsEditor::SetZoom(double value) {
  zoom_ = value;
  for (auto& mark : marks_) mark->SetZoom(value);
}

void TAnnotationsEditor::SetSelected(bool value) {
  selected_ = value;
  for (auto& mark : marks_) mark->SetSelected(value);
}

void TAnnotationsEditor::SetMarksVisible(bool value) {
  // Must be set before the loop: SetSelected reads it to decide whether each resizer is shown.
  // Passing a mark its own state leaves the selection as it is.
  marks_visible_ = value;
  for (auto& mark : marks_)
    if (mark->Resizer()) mark->SetSelected(mark->Selected());
  Repaint();
}

void TAnnotationsEditor::SetPopupMenu(QMenu* value) {
  popup_ = value;
  for (auto& mark : marks_)
    if (mark->Resizer()) mark->Resizer()->SetPopupMenu(value);
}

void TAnnotationsEditor::Paint(QPainter& painter) const {
  if (!marks_visible_) return;
  // Oldest first, so later marks cover earlier ones.
  for (const auto& mark : marks_)
    if (mark->Visible() && !mark->BoundsRect().isEmpty()) mark->Paint(painter);
}

void TAnnotationsEditor::Repaint() const {
  // Without a view there is nothing to refresh. update() only schedules a paint, so a loop over
  // many marks does not draw once per mark.
  if (QWidget* surface = Surface()) surface->update();
}

}  // namespace imaging
