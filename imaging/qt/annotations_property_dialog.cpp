/*
 * Edits the properties of one mark on copies: Load fills the controls and font_, color_ and image_
 * from the mark, the buttons change only those copies, and Save writes them back, so a cancelled
 * dialog leaves the mark as it was. Load has to run before Save, because it also picks the page
 * for the mark's type. Both choose their branch by the same chain of dynamic_casts, so a new type
 * of mark needs a branch in each. The constructor builds every page once, whatever mark comes
 * later.
 */
#include "imaging/qt/annotations_property_dialog.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "imaging/formats/bitmap_graphic.h"
#include "imaging/qt/annotation_marks.h"
#include "imaging/qt/dib_image.h"
#include "platform/base/strings.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace imaging {
namespace {

// Limits typing to at most the given count of digits, with no sign: 5 allows up to 99999. The
// pattern also matches an empty field, so the user can clear it before typing anew. The edit is
// the validator's parent and frees it.
ui::Edit* NumberEdit(QWidget* parent, int digits) {
  auto* edit = new ui::Edit(parent);
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QString("\\d{0,%1}").arg(digits)), edit));
  return edit;
}

int32_t EditValue(const ui::Edit* edit) { return base::StrToInt(base::Trim(edit->Text())); }

// The index of a caption is its radio button's id, which Load looks up by the mark's direction and
// Save casts back to TLineDirection, so the order here must follow that enumeration.
constexpr const char* kDirections[] = {"Horizontal - Top", "Vertical - Right",
                                       "Top Left - Bottom Right", "Bottom Left - Top Right"};

}  // namespace

// Gives, for example, "Arial, 12, Bold, Underline"; a style that is off adds nothing. The colour
// is not in the text.
std::string DescribeFont(const TAnnotationFont& font) {
  std::string text = font.Name + ", " + std::to_string(font.Size);
  if (font.Bold) text += ", Bold";
  if (font.Italic) text += ", Italic";
  if (font.Underline) text += ", Underline";
  if (font.StrikeOut) text += ", Strikeout";
  return text;
}

TAnnotationsPropertyDialog::TAnnotationsPropertyDialog(QWidget* owner) : ui::Form(owner) {
  SetCaption("Annotation Properties");
  SetPosition(ui::poDesktopCenter);
  SetBorderStyle(ui::bsDialog);
  BuildControls();
}

TAnnotationsPropertyDialog::~TAnnotationsPropertyDialog() = default;

// The controls are held by plain pointers, since their Qt parents own and delete them. The outer
// grid has the coordinates in rows 0 and 1, colour and visibility in row 2, the pages in row 3 and
// the closing buttons in row 4.
void TAnnotationsPropertyDialog::BuildControls() {
  auto* layout = new QGridLayout(this);
  const char* captions[] = {"Left", "Top", "Right", "Bottom"};
  // Addresses of the members, so that the loop can store each new edit in its field; the order has
  // to match captions.
  ui::Edit** edits[] = {&EditLeft, &EditTop, &EditRight, &EditBottom};
  for (int i = 0; i < 4; ++i) {
    layout->addWidget(new ui::Label(this, captions[i]), 0, i);
    *edits[i] = NumberEdit(this, 5);
    layout->addWidget(*edits[i], 1, i);
  }
  ColorShape = new QFrame(this);
  ColorShape->setFrameStyle(QFrame::Box);
  // Without this the frame would not paint the Window colour that SetShapeColor puts in its
  // palette.
  ColorShape->setAutoFillBackground(true);
  ColorShape->setMinimumSize(24, 24);
  ColorButton = new ui::Button(this, "Color...");
  ColorButton->OnClick = [this](ui::Button*) { ColorButtonClick(); };
  CheckBoxVisible = new ui::CheckBox(this, "Visible");
  layout->addWidget(ColorShape, 2, 0);
  layout->addWidget(ColorButton, 2, 1);
  layout->addWidget(CheckBoxVisible, 2, 2);

  PageControl = new QTabWidget(this);
  // The page follows from the mark's type, so the user gets no tabs to switch to another one.
  PageControl->tabBar()->hide();
  // Made without a parent: addTab hands each page to the tab widget, which then owns it.
  TabSheetText = new QWidget;
  auto* text = new QGridLayout(TabSheetText);
  MemoText = new ui::Memo(TabSheetText);
  EditFont = new ui::Edit(TabSheetText);
  // Shows a description only; it is never parsed back, and Save takes the font from font_.
  EditFont->SetReadOnly(true);
  ButtonFont = new ui::Button(TabSheetText, "Font...");
  ButtonFont->OnClick = [this](ui::Button*) { ButtonFontClick(); };
  text->addWidget(MemoText, 0, 0, 1, 2);
  text->addWidget(EditFont, 1, 0);
  text->addWidget(ButtonFont, 1, 1);
  PageControl->addTab(TabSheetText, "Text");

  TabSheetRectangle = new QWidget;
  auto* rect = new QVBoxLayout(TabSheetRectangle);
  CheckBoxRectangleHightLight = new ui::CheckBox(TabSheetRectangle, "Hightlight");
  CheckBoxRectangleFilled = new ui::CheckBox(TabSheetRectangle, "Filled");
  EditRectanglePen = NumberEdit(TabSheetRectangle, 3);
  rect->addWidget(CheckBoxRectangleHightLight);
  rect->addWidget(CheckBoxRectangleFilled);
  rect->addWidget(EditRectanglePen);
  PageControl->addTab(TabSheetRectangle, "Rectangle");

  TabSheetLine = new QWidget;
  auto* line = new QVBoxLayout(TabSheetLine);
  EditLinePen = NumberEdit(TabSheetLine, 3);
  line->addWidget(EditLinePen);
  auto* group = new QGroupBox(TabSheetLine);
  auto* group_layout = new QVBoxLayout(group);
  LineRG = new QButtonGroup(group);
  for (int i = 0; i < 4; ++i) {
    auto* button = new QRadioButton(kDirections[i], group);
    LineRG->addButton(button, i);
    group_layout->addWidget(button);
  }
  line->addWidget(group);
  PageControl->addTab(TabSheetLine, "Line");

  TabSheetImage = new QWidget;
  auto* image = new QGridLayout(TabSheetImage);
  Image = new QLabel(TabSheetImage);
  Image->setMinimumSize(64, 64);
  ButtonLoad = new ui::Button(TabSheetImage, "Load...");
  ButtonLoad->OnClick = [this](ui::Button*) { ButtonLoadClick(); };
  ButtonClear = new ui::Button(TabSheetImage, "Clear");
  ButtonClear->OnClick = [this](ui::Button*) { ButtonClearClick(); };
  image->addWidget(Image, 0, 0, 1, 2);
  image->addWidget(ButtonLoad, 1, 0);
  image->addWidget(ButtonClear, 1, 1);
  PageControl->addTab(TabSheetImage, "Image");
  layout->addWidget(PageControl, 3, 0, 1, 4);

  OkBtn = new ui::Button(this, "OK");
  OkBtn->SetModalResult(ui::mrOk);
  OkBtn->SetDefault(true);
  CancelBtn = new ui::Button(this, "Cancel");
  CancelBtn->SetModalResult(ui::mrCancel);
  CancelBtn->SetCancel(true);
  layout->addWidget(OkBtn, 4, 2);
  layout->addWidget(CancelBtn, 4, 3);
}

// Keeps the whole font in font_ and shows it twice over: the description as text, and the colour,
// which the description omits, as the colour of that text.
void TAnnotationsPropertyDialog::SetDialogFont(const TAnnotationFont& value) {
  font_ = value;
  EditFont->SetText(DescribeFont(font_));
  QPalette palette = EditFont->palette();
  palette.setColor(QPalette::Text, ui::ToQColor(font_.Color));
  EditFont->setPalette(palette);
}

void TAnnotationsPropertyDialog::SetShapeColor(ui::Color value) {
  color_ = value;
  QPalette palette = ColorShape->palette();
  palette.setColor(QPalette::Window, ui::ToQColor(value));
  ColorShape->setPalette(palette);
}

// The old picture goes first, so a null or empty value leaves the dialog without one. For the same
// reason value must not point at image_ itself, which is already freed when value is read.
void TAnnotationsPropertyDialog::SetImageGraphic(const TDibGraphic* value) {
  image_.reset();
  Image->clear();
  if (!value || value->IsEmpty()) return;
  image_ = std::make_unique<TDibGraphic>();
  image_->Assign(value);
  Image->setPixmap(QPixmap::fromImage(ToQImage(*image_)));
}

void TAnnotationsPropertyDialog::Load(const TGenericMark& mark) {
  const TAnnotationRect& r = mark.Rect();
  EditLeft->SetText(std::to_string(r.Left));
  EditTop->SetText(std::to_string(r.Top));
  EditRight->SetText(std::to_string(r.Right));
  EditBottom->SetText(std::to_string(r.Bottom));
  SetShapeColor(mark.Color());
  CheckBoxVisible->SetChecked(mark.Visible());
  if (auto* note = dynamic_cast<const TStickNoteMark*>(&mark)) {
    PageControl->setCurrentWidget(TabSheetText);
    MemoText->SetText(note->Text());
    SetDialogFont(note->Font());
  } else if (auto* label = dynamic_cast<const TTextMark*>(&mark)) {
    PageControl->setCurrentWidget(TabSheetText);
    MemoText->SetText(label->Text());
    SetDialogFont(label->Font());
  } else if (auto* rect = dynamic_cast<const TRectangleMark*>(&mark)) {
    PageControl->setCurrentWidget(TabSheetRectangle);
    CheckBoxRectangleHightLight->SetChecked(rect->Highlight());
    CheckBoxRectangleFilled->SetChecked(rect->Filled());
    EditRectanglePen->SetText(std::to_string(rect->PenWidth()));
  } else if (auto* line = dynamic_cast<const TLineMark*>(&mark)) {
    PageControl->setCurrentWidget(TabSheetLine);
    EditLinePen->SetText(std::to_string(line->PenWidth()));
    // button() gives null for an id it does not know; the group then stays unchecked in a new
    // dialog, and Save keeps the mark's direction.
    if (QAbstractButton* button = LineRG->button(line->Direction())) button->setChecked(true);
  } else if (auto* image = dynamic_cast<const TImageMark*>(&mark)) {
    PageControl->setCurrentWidget(TabSheetImage);
    SetImageGraphic(image->Image());
  }
}

// Expects the mark that was given to Load, since the pages of other types were not filled. The
// four coordinates are converted before SetRect is called, and SetRect may clip them to the mark's
// bounds limit, so the rectangle kept can be smaller than the one typed.
void TAnnotationsPropertyDialog::Save(TGenericMark& mark) {
  mark.SetRect(
      {EditValue(EditLeft), EditValue(EditTop), EditValue(EditRight), EditValue(EditBottom)});
  mark.SetColor(color_);
  mark.SetVisible(CheckBoxVisible->Checked());
  if (auto* note = dynamic_cast<TStickNoteMark*>(&mark)) {
    note->SetText(MemoText->Text());
    note->SetFont(font_);
  } else if (auto* label = dynamic_cast<TTextMark*>(&mark)) {
    label->SetText(MemoText->Text());
    label->SetFont(font_);
  } else if (auto* rect = dynamic_cast<TRectangleMark*>(&mark)) {
    rect->SetHighlight(CheckBoxRectangleHightLight->Checked());
    rect->SetFilled(CheckBoxRectangleFilled->Checked());
    rect->SetPenWidth(EditValue(EditRectanglePen));
  } else if (auto* line = dynamic_cast<TLineMark*>(&mark)) {
    line->SetPenWidth(EditValue(EditLinePen));
    const int direction = LineRG->checkedId();
    // checkedId() is -1 when no button is checked; the range test keeps such an id from being cast
    // to a direction.
    if (direction >= ldHorizontalTop && direction <= ldBottomLeftTopRight)
      line->SetDirection(static_cast<TLineDirection>(direction));
  } else if (auto* image = dynamic_cast<TImageMark*>(&mark)) {
    // image_ is null after Clear, which takes the picture off the mark; otherwise the mark makes
    // its own copy.
    image->SetImage(image_.get());
  }
}

void TAnnotationsPropertyDialog::ButtonFontClick() {
  QFont initial(QString::fromStdString(font_.Name), font_.Size);
  initial.setBold(font_.Bold);
  initial.setItalic(font_.Italic);
  initial.setUnderline(font_.Underline);
  initial.setStrikeOut(font_.StrikeOut);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, this);
  if (!ok) return;
  // Starts from the current font so that its colour, which is not taken from the font dialog,
  // survives the change.
  TAnnotationFont font = font_;
  font.Name = chosen.family().toStdString();
  // pointSize() is -1 for a font sized in pixels; a font of size 12 then stays at 12.
  font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : font_.Size;
  font.Bold = chosen.bold();
  font.Italic = chosen.italic();
  font.Underline = chosen.underline();
  font.StrikeOut = chosen.strikeOut();
  SetDialogFont(font);
}

void TAnnotationsPropertyDialog::ButtonLoadClick() {
  ui::OpenDialog dialog;
  dialog.SetFilter("BMP Files|*.bmp");
  if (!dialog.Execute(this)) return;
  TBitmapGraphic picture;
  // Loads into a local first: if this throws, the picture shown so far stays. The local ends with
  // the method, so SetImageGraphic fills a separate image_ from it.
  picture.LoadFromFile(dialog.FileName());
  SetImageGraphic(&picture);
}

void TAnnotationsPropertyDialog::ButtonClearClick() { SetImageGraphic(nullptr); }

void TAnnotationsPropertyDialog::ColorButtonClick() {
  const QColor chosen = QColorDialog::getColor(ui::ToQColor(color_), this);
  // A cancelled colour dialog returns an invalid colour, and color_ then stays as it is.
  if (chosen.isValid()) SetShapeColor(ui::FromQColor(chosen));
}

}  // namespace imaging
