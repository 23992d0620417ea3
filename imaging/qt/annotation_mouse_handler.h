// TAnnotationMouseHandler: the view's annotation mode. The view's annotation
// text becomes marks of an editor laid over the picture while the mode
// lasts, and turns back into text when the view asks for it or leaves the
// mode. A click on a mark selects it (a resizer then moves and resizes it);
// a click on the picture elsewhere deselects; the right button on a mark
// opens the pop-up menu with "Properties..." and "Delete".
//
// Marks assume the picture at the view's origin: in a Centered view they are
// hidden after every redraw and clicks do not deselect.
//
// While it lives the handler takes the view's OnNewGraphic (the previous
// handler still runs first) and gives it back when it goes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "imaging/qt/annotation_marks.h"
#include "imaging/qt/mouse_handlers.h"

namespace ui {
class PopupMenu;
}

namespace imaging {

class TDibGraphic;

class TAnnotationMouseHandler : public TMouseHandler {
 public:
  explicit TAnnotationMouseHandler(TImageScrollBox& view);
  ~TAnnotationMouseHandler() override;

  TAnnotationsEditor& Editor() { return editor_; }
  ui::PopupMenu& Menu() { return *menu_; }
  TGenericMark* SelectedMark() const { return selected_; }

  // With a selected mark: the properties dialog, saved into the mark after OK.
  virtual void ShowProperties();
  // With a selected mark: the mark goes, nothing stays selected.
  virtual void DeleteSelected();
  virtual void MarkClick(TGenericMark* sender);

  void AfterRedraw() override;
  void MouseDown(ui::MouseButton button, ui::ShiftState shift, int x, int y) override;
  void MouseUp(ui::MouseButton button, ui::ShiftState shift, int x, int y) override;
  void MouseMove(ui::ShiftState shift, int x, int y) override;

  bool PaintsOverPicture() const override { return true; }
  void PaintOverPicture(QPainter& painter) override { editor_.Paint(painter); }
  bool HoldsAnnotations() const override { return true; }
  // text := the marks as annotation text (empty without marks).
  void WriteAnnotations(std::string& text) override;
  // Every mark goes, then the marks of Text come; marks read before an
  // error stay and the error passes on.
  void ReadAnnotations(const std::string& text) override;

  // Runs the dialog modally; replaceable so that tests answer it.
  std::function<int(class TAnnotationsPropertyDialog& dialog)> RunDialog;

 private:
  void NewGraphic(TDibGraphic& graphic);

  TAnnotationsEditor editor_;
  std::unique_ptr<ui::PopupMenu> menu_;
  TGenericMark* selected_ = nullptr;
  TGenericMark* pressed_mark_ = nullptr;
  std::function<void(TDibGraphic&)> previous_new_graphic_;
};

}  // namespace imaging
