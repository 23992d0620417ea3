// The annotation marks and their container, TAnnotationsEditor.
//
// A mark is an object laid over the picture of a view in annotation mode: a
// stick note, a rectangle (framed, filled or highlighting), a line, a text
// label or an image. Its Rect is in picture pixels; its screen rectangle is
// each coordinate x Zoom / 100 rounded (halves to even) on the display copy.
// The picture widget paints the marks over the display copy on a back
// buffer (a highlight ANDs its colour with the pixels underneath), so the
// screen rectangle is in the coordinates of the picture widget, which
// scrolls with the picture: no scroll offset enters the arithmetic.
//
// A mark shows when its own Visible is set and the editor shows its marks;
// the editor's flag never overwrites the mark's, so a hidden mark stays
// hidden, and is written back hidden, after the view hid and showed every
// mark around a redraw.
//
// A selected mark carries a TControlResizer (a child of the picture widget)
// around its screen rectangle. After a move or a resize the mark takes the
// resizer's target rectangle, which lies BoxSize inside the resizer's own
// bounds, back into picture pixels; an edge that did not move on the screen
// keeps its picture coordinate, and a move shifts the rectangle by the
// distance in picture pixels. So repeated moves neither grow the mark nor
// let the rounding of a zoom wear at its size.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRect>

#include "imaging/formats/annotation_text.h"
#include "imaging/dib_graphic.h"
#include "imaging/qt/control_resizer.h"
#include "platform/ui/color.h"
#include "platform/ui/input_events.h"
#include "platform/ui/keys.h"

class QPainter;
class QWidget;

namespace imaging {

class TAnnotationsEditor;
class TImageScrollBox;

class TGenericMark : public TResizerTarget {
 public:
  // Raises base::Exception "Invalid Parent for Mark" without an editor.
  explicit TGenericMark(TAnnotationsEditor* owner);
  ~TGenericMark() override;
  TGenericMark(const TGenericMark&) = delete;
  TGenericMark& operator=(const TGenericMark&) = delete;

  // The kind in the annotation text; 0 for a kind the text cannot hold.
  virtual int32_t Kind() const = 0;

  const TAnnotationRect& Rect() const { return rect_; }
  // Clipped to the bounds limit when that is not empty.
  virtual void SetRect(const TAnnotationRect& value);
  double Zoom() const { return zoom_; }
  void SetZoom(double value);
  bool Selected() const { return selected_; }
  void SetSelected(bool value);
  bool Modified() const { return modified_; }
  ui::Color Color() const { return color_; }
  void SetColor(ui::Color value) { Set(color_, value); }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { Set(visible_, value); }
  int PixelsPerInch() const { return pixels_per_inch_; }
  void SetPixelsPerInch(int value) { Set(pixels_per_inch_, value); }
  const TAnnotationRect& BoundsLimit() const { return bounds_limit_; }
  void SetBoundsLimit(const TAnnotationRect& value) { bounds_limit_ = value; }
  TAnnotationsEditor& Editor() const { return editor_; }

  // The screen rectangle.
  QRect BoundsRect() const { return bounds_; }
  // Created the first time the mark is selected.
  TControlResizer* Resizer() const { return resizer_; }
  // The box size a line keeps from the edges: the resizer's, or its default.
  int BoxSize() const;

  // The mark at picture resolution: Rect's width + 1 by height + 1 pixels;
  // transparent where the picture shows through.
  virtual QImage CreateBitmap() const = 0;
  // Stretches the bitmap over the screen rectangle moved to (x, y).
  virtual void DrawOn(QPainter& canvas, int x, int y) const;
  void Paint(QPainter& canvas) const { DrawOn(canvas, bounds_.left(), bounds_.top()); }

  // The mark as the annotation text holds it, and back.
  virtual void SaveTo(TAnnotationMark& mark) const;
  virtual void LoadFrom(const TAnnotationMark& mark);

  QRect TargetBounds() const override { return bounds_; }
  void SetTargetBounds(const QRect& bounds) override;

 protected:
  // Repaints the view when the value changed.
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Changed();
  }
  void Changed() const;

 private:
  void PlaceOnScreen();
  void TakeResizerBounds(bool moved, QRect before);

  TAnnotationsEditor& editor_;
  TAnnotationRect rect_;
  TAnnotationRect bounds_limit_;
  QRect bounds_;
  QRect placed_;  // bounds_ as the rectangle and zoom give it
  double zoom_ = 100;
  bool selected_ = false;
  bool modified_ = false;
  bool visible_ = true;
  ui::Color color_ = 0;
  int pixels_per_inch_ = 96;
  QPointer<TControlResizer> resizer_;
};

// The marks that carry a text in a font: stick notes and text labels.
class TTextualMark : public TGenericMark {
 public:
  const std::string& Text() const { return text_; }
  void SetText(const std::string& value) { Set(text_, value); }
  const TAnnotationFont& Font() const { return font_; }
  void SetFont(const TAnnotationFont& value) { Set(font_, value); }
  void SaveTo(TAnnotationMark& mark) const override;
  void LoadFrom(const TAnnotationMark& mark) override;

 protected:
  TTextualMark(TAnnotationsEditor* owner, ui::Color color, const std::string& text);

 private:
  std::string text_;
  TAnnotationFont font_;
};

class TStickNoteMark : public TTextualMark {
 public:
  explicit TStickNoteMark(TAnnotationsEditor* owner)
      : TTextualMark(owner, ui::clYellow, "Stick Note") {}
  int32_t Kind() const override { return akStickNote; }
  QImage CreateBitmap() const override;
};

class TRectangleMark : public TGenericMark {
 public:
  explicit TRectangleMark(TAnnotationsEditor* owner);
  int32_t Kind() const override { return akRectangle; }
  bool Highlight() const { return highlight_; }
  void SetHighlight(bool value) { Set(highlight_, value); }
  bool Filled() const { return filled_; }
  void SetFilled(bool value) { Set(filled_, value); }
  int PenWidth() const { return pen_width_; }
  void SetPenWidth(int value) { Set(pen_width_, value); }
  QImage CreateBitmap() const override;
  // A highlight ANDs the bitmap with the pixels underneath.
  void DrawOn(QPainter& canvas, int x, int y) const override;
  void SaveTo(TAnnotationMark& mark) const override;
  void LoadFrom(const TAnnotationMark& mark) override;

 private:
  bool highlight_ = true;
  bool filled_ = true;
  int pen_width_ = 4;
};

class TLineMark : public TGenericMark {
 public:
  explicit TLineMark(TAnnotationsEditor* owner);
  int32_t Kind() const override { return akLine; }
  int PenWidth() const { return pen_width_; }
  void SetPenWidth(int value) { Set(pen_width_, value); }
  TLineDirection Direction() const { return direction_; }
  void SetDirection(TLineDirection value) { Set(direction_, value); }
  QImage CreateBitmap() const override;
  void SaveTo(TAnnotationMark& mark) const override;
  void LoadFrom(const TAnnotationMark& mark) override;

 private:
  int pen_width_ = 4;
  TLineDirection direction_ = ldTopLeftBottomRight;
};

class TTextMark : public TTextualMark {
 public:
  explicit TTextMark(TAnnotationsEditor* owner) : TTextualMark(owner, ui::clYellow, "Text") {}
  int32_t Kind() const override { return akTextLabel; }
  QImage CreateBitmap() const override;
};

// Not a kind of the annotation text: it lives only while the editor does.
class TImageMark : public TGenericMark {
 public:
  explicit TImageMark(TAnnotationsEditor* owner) : TGenericMark(owner) {}
  int32_t Kind() const override { return 0; }
  const TDibGraphic* Image() const { return image_.get(); }
  // A copy of value (none for an empty or absent picture) replaces the image.
  void SetImage(const TDibGraphic* value);
  QImage CreateBitmap() const override;

 private:
  std::unique_ptr<TDibGraphic> image_;
};

// The marks of one view, in creation order, and what they share: the view
// whose picture widget they lie on, the picture's bounds, the zoom, the pop-up
// menu and the events of their mouse.
class TAnnotationsEditor {
 public:
  TAnnotationsEditor() = default;
  ~TAnnotationsEditor();
  TAnnotationsEditor(const TAnnotationsEditor&) = delete;
  TAnnotationsEditor& operator=(const TAnnotationsEditor&) = delete;

  TStickNoteMark* AddStickNote() { return Add<TStickNoteMark>(); }
  TRectangleMark* AddRectangle() { return Add<TRectangleMark>(); }
  TTextMark* AddTextLabel() { return Add<TTextMark>(); }
  TLineMark* AddLine() { return Add<TLineMark>(); }
  // A new mark of kind 1 to 4 of the annotation text; none for another.
  TGenericMark* AddKind(int32_t kind);
  template <class TMark>
  TMark* Add() {
    auto mark = std::make_unique<TMark>(this);
    TMark* added = mark.get();
    Adopt(std::move(mark));
    return added;
  }
  // Items and Delete raise std::out_of_range outside 0..Count - 1.
  void Delete(int index);
  // Last first.
  void Clear();
  int IndexOf(const TGenericMark* mark) const;
  int Count() const { return static_cast<int>(marks_.size()); }
  TGenericMark* Items(int index) const { return marks_.at(static_cast<size_t>(index)).get(); }
  // The topmost shown mark whose screen rectangle holds point, or none.
  TGenericMark* MarkAt(QPoint point) const;

  TImageScrollBox* View() const { return view_; }
  void SetView(TImageScrollBox* value) { view_ = value; }
  // The widget the marks and their resizers lie on.
  QWidget* Surface() const;
  const TAnnotationRect& Bounds() const { return bounds_; }
  void SetBounds(const TAnnotationRect& value);
  int PixelsPerInch() const { return pixels_per_inch_; }
  void SetPixelsPerInch(int value);
  double Zoom() const { return zoom_; }
  void SetZoom(double value);
  bool Selected() const { return selected_; }
  void SetSelected(bool value);
  bool MarksVisible() const { return marks_visible_; }
  void SetMarksVisible(bool value);
  QMenu* PopupMenu() const { return popup_; }
  void SetPopupMenu(QMenu* value);
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }

  // Paints every shown mark, in creation order.
  void Paint(QPainter& painter) const;
  void Repaint() const;

  std::function<void(TGenericMark* sender)> OnMarkClick;
  std::function<void(TGenericMark* sender)> OnMarkDblClick;
  std::function<void(TGenericMark* sender, ui::MouseButton, ui::ShiftState, int x, int y)>
      OnMarkMouseDown;
  std::function<void(TGenericMark* sender, ui::ShiftState, int x, int y)> OnMarkMouseMove;
  std::function<void(TGenericMark* sender, ui::MouseButton, ui::ShiftState, int x, int y)>
      OnMarkMouseUp;

 private:
  void Adopt(std::unique_ptr<TGenericMark> owned);

  TImageScrollBox* view_ = nullptr;
  std::vector<std::unique_ptr<TGenericMark>> marks_;
  TAnnotationRect bounds_;
  int pixels_per_inch_ = 96;
  double zoom_ = 100;
  bool selected_ = false;
  bool marks_visible_ = true;
  bool modified_ = false;
  QPointer<QMenu> popup_;
};

}  // namespace imaging
