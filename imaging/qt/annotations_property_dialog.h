// TAnnotationsPropertyDialog: "Annotation Properties", the dialog of one
// mark. Load fills the controls from a mark and shows the page of its kind;
// Save writes them back: the rectangle from the four edits, the colour and
// visibility, then the fields of the kind's page. A non-numeric edit raises
// the conversion error during Save; what was saved before it stays.
#pragma once

#include <memory>

#include <QFrame>

#include "imaging/formats/annotation_text.h"
#include "imaging/dib_graphic.h"
#include "platform/ui/color.h"
#include "platform/ui/form.h"

class QButtonGroup;
class QLabel;
class QTabWidget;

namespace ui {
class Button;
class CheckBox;
class Edit;
class Memo;
}  // namespace ui

namespace imaging {

class TGenericMark;

class TAnnotationsPropertyDialog : public ui::Form {
 public:
  explicit TAnnotationsPropertyDialog(QWidget* owner = nullptr);
  ~TAnnotationsPropertyDialog() override;

  void Load(const TGenericMark& mark);
  void Save(TGenericMark& mark);

  void ButtonFontClick();
  void ButtonLoadClick();
  void ButtonClearClick();
  void ColorButtonClick();

  // The font the font dialog holds; the font edit describes it.
  const TAnnotationFont& DialogFont() const { return font_; }
  void SetDialogFont(const TAnnotationFont& value);
  ui::Color ShapeColor() const { return color_; }
  void SetShapeColor(ui::Color value);
  const TDibGraphic* ImageGraphic() const { return image_.get(); }
  void SetImageGraphic(const TDibGraphic* value);

  ui::Edit* EditLeft = nullptr;
  ui::Edit* EditTop = nullptr;
  ui::Edit* EditRight = nullptr;
  ui::Edit* EditBottom = nullptr;
  QFrame* ColorShape = nullptr;
  ui::Button* ColorButton = nullptr;
  ui::CheckBox* CheckBoxVisible = nullptr;
  ui::Button* OkBtn = nullptr;
  ui::Button* CancelBtn = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* TabSheetText = nullptr;
  ui::Memo* MemoText = nullptr;
  ui::Edit* EditFont = nullptr;
  ui::Button* ButtonFont = nullptr;
  QWidget* TabSheetRectangle = nullptr;
  ui::CheckBox* CheckBoxRectangleHightLight = nullptr;
  ui::CheckBox* CheckBoxRectangleFilled = nullptr;
  ui::Edit* EditRectanglePen = nullptr;
  QWidget* TabSheetLine = nullptr;
  ui::Edit* EditLinePen = nullptr;
  QButtonGroup* LineRG = nullptr;
  QWidget* TabSheetImage = nullptr;
  QLabel* Image = nullptr;
  ui::Button* ButtonLoad = nullptr;
  ui::Button* ButtonClear = nullptr;

 private:
  void BuildControls();

  TAnnotationFont font_;
  ui::Color color_ = 0;
  std::unique_ptr<TDibGraphic> image_;
};

// The font edit's text: name, ", ", size, then ", Bold", ", Italic",
// ", Underline", ", Strikeout" for the styles set.
std::string DescribeFont(const TAnnotationFont& font);

}  // namespace imaging
