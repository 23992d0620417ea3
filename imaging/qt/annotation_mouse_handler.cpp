/*
 * Turns the mouse on a view into selecting, editing and deleting marks, and moves the marks
 * between the editor and annotation text. MouseDown remembers the mark under the pointer; a left
 * release on that mark raises the editor's OnMarkClick, which leads to MarkClick and sets the
 * selection the menu commands work on. selected_ and pressed_mark_ point at marks the editor owns,
 * so NewGraphic, DeleteSelected and ReadAnnotations null both before marks are destroyed. The
 * picture has to be in place before text is read, since parsing uses the bounds NewGraphic set.
 */
#include "imaging/qt/annotation_mouse_handler.h"

#include <vector>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "imaging/qt/annotations_property_dialog.h"
#include "imaging/qt/image_scroll_box.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/screen_cursor.h"

namespace imaging {
namespace {

// Rounds to the nearest whole, so 95.6 gives 96; no screen, a NaN or a value outside the range
// also gives 96, and the test keeps the cast within int.
int ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
  return dpi > 0 && dpi < 10000 ? static_cast<int>(dpi + 0.5) : 96;
}

}  // namespace

TAnnotationMouseHandler::TAnnotationMouseHandler(TImageScrollBox& view)
    : TMouseHandler(view), menu_(std::make_unique<ui::PopupMenu>()) {
  ui::SetControlCursor(view.InnerImage(), ui::crDefault);
  editor_.SetView(&view);
  ui::AddMenuItem(menu_.get(), "PropertiesItem", "Properties...",
                  [this](ui::MenuItem*) { ShowProperties(); });
  ui::AddMenuItem(menu_.get(), "DeleteItem", "Delete", [this](ui::MenuItem*) { DeleteSelected(); });
  editor_.SetPopupMenu(menu_.get());
  editor_.OnMarkClick = [this](TGenericMark* mark) { MarkClick(mark); };
  // Saved before the event is replaced: the other way round NewGraphic would call itself without
  // end.
  previous_new_graphic_ = view.OnNewGraphic;
  view.OnNewGraphic = [this](TDibGraphic& graphic) { NewGraphic(graphic); };
  NewGraphic(view.Graphic());
  view.InnerImage()->update();
}

TAnnotationMouseHandler::~TAnnotationMouseHandler() {
  View().OnNewGraphic = previous_new_graphic_;
  editor_.Clear();
  View().InnerImage()->update();
}

void TAnnotationMouseHandler::NewGraphic(TDibGraphic& graphic) {
  if (previous_new_graphic_) previous_new_graphic_(graphic);
  selected_ = nullptr;
  pressed_mark_ = nullptr;
  editor_.Clear();
  editor_.SetBounds({0, 0, graphic.Width(), graphic.Height()});
  editor_.SetPixelsPerInch(ScreenPixelsPerInch());
  editor_.SetMarksVisible(true);
  editor_.SetZoom(View().ZoomPercent());
}

void TAnnotationMouseHandler::AfterRedraw() {
  editor_.SetMarksVisible(!View().Centered());
  editor_.SetZoom(View().ZoomPercent());
}

void TAnnotationMouseHandler::MouseDown(ui::MouseButton button, ui::ShiftState shift, int x,
                                        int y) {
  if (View().Centered()) return;
  TGenericMark* mark = editor_.MarkAt({x, y});
  pressed_mark_ = mark;
  if (mark) {
    if (editor_.OnMarkMouseDown) editor_.OnMarkMouseDown(mark, button, shift, x, y);
    if (button == ui::mbRight) {
      // Selects before the menu opens, because both menu items act on selected_.
      MarkClick(mark);
      menu_->Popup(QCursor::pos(), View().InnerImage());
    }
    return;
  }
  editor_.SetSelected(false);
  selected_ = nullptr;
}

void TAnnotationMouseHandler::MouseUp(ui::MouseButton button, ui::ShiftState shift, int x, int y) {
  TGenericMark* mark = pressed_mark_;
  pressed_mark_ = nullptr;
  // Drops a mark deleted since the press before anything dereferences it.
  if (!mark || editor_.IndexOf(mark) < 0) return;
  if (editor_.OnMarkMouseUp) editor_.OnMarkMouseUp(mark, button, shift, x, y);
  // A release outside the mark still raises OnMarkMouseUp but is no click.
  if (button == ui::mbLeft && mark->BoundsRect().contains(x, y) && editor_.OnMarkClick)
    editor_.OnMarkClick(mark);
}

void TAnnotationMouseHandler::MouseMove(ui::ShiftState shift, int x, int y) {
  if (!editor_.OnMarkMouseMove) return;
  if (TGenericMark* mark = editor_.MarkAt({x, y})) editor_.OnMarkMouseMove(mark, shift, x, y);
}

void TAnnotationMouseHandler::MarkClick(TGenericMark* sender) {
  editor_.SetSelected(false);
  selected_ = sender;
  if (sender) sender->SetSelected(true);
}

void TAnnotationMouseHandler::ShowProperties() {
  if (!selected_) return;
  TAnnotationsPropertyDialog dialog;
  dialog.Load(*selected_);
  const int result = RunDialog ? RunDialog(dialog) : dialog.ShowModal();
  if (result == ui::mrOk) dialog.Save(*selected_);
}

void TAnnotationMouseHandler::DeleteSelected() {
  if (!selected_) return;
  // The index is taken while selected_ still names the mark.
  const int index = editor_.IndexOf(selected_);
  selected_ = nullptr;
  pressed_mark_ = nullptr;
  if (index >= 0) editor_.Delete(index);
}

void TAnnotationMouseHandler::WriteAnnotations(std::string& text) {
  std::vector<TAnnotationMark> marks;
  for (int i = 0; i < editor_.Count(); ++i) {
    const TGenericMark* mark = editor_.Items(i);
    // Image marks have kind 0, so a note, an image and a line give two records.
    if (mark->Kind() == 0) continue;
    mark->SaveTo(marks.emplace_back());
  }
  text = imaging::WriteAnnotations(marks);
}

void TAnnotationMouseHandler::ReadAnnotations(const std::string& text) {
  selected_ = nullptr;
  pressed_mark_ = nullptr;
  editor_.Clear();
  std::vector<TAnnotationMark> marks;
  auto add = [&] {
    for (const TAnnotationMark& read : marks)
      if (TGenericMark* mark = editor_.AddKind(read.Kind)) mark->LoadFrom(read);
  };
  try {
    imaging::ReadAnnotations(text, editor_.Bounds(), marks);
  } catch (...) {
    // marks is declared outside the try block, so what was read before the error is still here to
    // add.
    add();
    throw;
  }
  add();
}

}  // namespace imaging
