/*
 * Drives the annotation mode of a shown view through real mouse events, property dialogs and
 * annotation text, and checks the marks that result. Text set on the view becomes marks held by
 * the handler's editor, and reading the view's text while the mode is on turns those marks back
 * into text. Mark rectangles are in picture coordinates, while their bounds and resizers follow
 * the zoom, so the tests compare both sides. The mode must be entered before the handler or its
 * editor is used, and switching modes makes an earlier handler pointer stale.
 */
#include "imaging/qt/annotation_mouse_handler.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "imaging/qt/annotations_property_dialog.h"
#include "imaging/qt/tests/view_fixture.h"
#include "platform/base/exception.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace imaging {
namespace {

using testing::Drag;
using testing::SendMouse;

// One mark of every kind; the line is hidden.
std::string EveryKind() {
  std::vector<TAnnotationMark> marks;
  TAnnotationMark rect = NewAnnotationMark(akRectangle);
  rect.Rect = {10, 20, 110, 70};
  marks.push_back(rect);
  TAnnotationMark note = NewAnnotationMark(akStickNote);
  note.Rect = {0, 0, 50, 30};
  // The brackets are the same characters that delimit fields in the annotation text, so the round
  // trip shows that a mark's own text may contain them, even unbalanced.
  note.Text = "Hi (3) )";
  note.Font.Bold = true;
  // A negative colour must come through the text form with its sign.
  note.Font.Color = -2147483640;
  marks.push_back(note);
  TAnnotationMark line = NewAnnotationMark(akLine);
  line.Rect = {200, 100, 260, 180};
  line.Visible = false;
  line.Direction = ldBottomLeftTopRight;
  marks.push_back(line);
  TAnnotationMark label = NewAnnotationMark(akTextLabel);
  label.Rect = {300, 200, 390, 240};
  label.Text = "Label";
  marks.push_back(label);
  return WriteAnnotations(marks);
}

class AnnotationMode : public testing::ShownView {
 protected:
  // The picture is shown first because marks are clipped to its 400 x 300 pixels. An ASSERT that
  // fails here leaves only Enter; the test that called it goes on.
  void Enter(const std::string& text) {
    Show(400, 300);
    view_->SetAnnotations(text);
    view_->SetMouseMode(mmAnnotations);
    handler_ = dynamic_cast<TAnnotationMouseHandler*>(view_->MouseHandler());
    ASSERT_NE(handler_, nullptr);
  }
  TAnnotationsEditor& Editor() { return handler_->Editor(); }
  TAnnotationMouseHandler* handler_ = nullptr;
};

TEST_F(AnnotationMode, EnteredAndLeftGivesTheSameText) {
  const std::string text = EveryKind();
  Enter(text);
  ASSERT_EQ(Editor().Count(), 4);
  EXPECT_EQ(Editor().Items(0)->BoundsRect(), QRect(10, 20, 100, 50));
  EXPECT_EQ(view_->Annotations(), text) << "read in the mode: taken from the marks";

  // A Centered round trip hides and shows every mark; the hidden line stays
  // hidden.
  view_->SetCentered(true);
  view_->SetCentered(false);
  // At 50 % the mark from (10, 20) to (110, 70) is shown at (5, 10) with size 50 x 25. The mode is
  // then left at this zoom, so the text compared afterwards shows that scaling does not leak into
  // the stored rectangle.
  view_->SetZoomPercent(50);
  EXPECT_EQ(Editor().Items(0)->BoundsRect(), QRect(5, 10, 50, 25)) << "marks follow the zoom";
  view_->SetMouseMode(mmDrag);
  EXPECT_EQ(view_->Annotations(), text);

  view_->SetMouseMode(mmAnnotations);
  // The handler is fetched again because handler_ still points to the one from before the switch
  // to mmDrag.
  auto* again = dynamic_cast<TAnnotationMouseHandler*>(view_->MouseHandler());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Editor().Count(), 4);
  EXPECT_EQ(view_->Annotations(), text);
}

TEST_F(AnnotationMode, TextWrittenInTheModeRebuildsTheMarks) {
  Enter("");
  EXPECT_EQ(Editor().Count(), 0);
  EXPECT_EQ(view_->Annotations(), "") << "no marks, no text";
  // The first field is the number of marks; the mark's kind and its left, top, right and bottom
  // follow. The right side 900 is cut to the picture's width of 400, while the bottom 70 lies
  // within 300 and stays.
  view_->SetAnnotations("(1)(2)(10)(20)(900)(70)(1)(65280)(1)(1)(4)");
  ASSERT_EQ(Editor().Count(), 1);
  EXPECT_EQ(Editor().Items(0)->Rect(), (TAnnotationRect{10, 20, 400, 70}))
      << "clipped to the picture";
  // The first of the two marks is complete; the second breaks off after its kind (3) in an
  // unclosed field. It is already in the editor when the error is raised. The count of 2, not 3,
  // also shows that the mark from the previous text was dropped first.
  EXPECT_THROW(view_->SetAnnotations("(2)(2)(1)(2)(3)(4)(1)(0)(1)(1)(4)(3)(5"), base::Exception);
  ASSERT_EQ(Editor().Count(), 2) << "the marks added before the error stay";
  EXPECT_EQ(Editor().Items(1)->Kind(), akLine);
  view_->Clear();
  EXPECT_EQ(Editor().Count(), 0);
}

// The resizer reports its own bounds, BoxSize outside the mark: the mark must
// take the rectangle inside them.
TEST_F(AnnotationMode, MarksDoNotGrowUnderRepeatedMoves) {
  for (float zoom : {100.0f, 200.0f, 50.0f, 75.0f}) {
    SCOPED_TRACE(zoom);
    Enter("(1)(2)(40)(30)(140)(90)(1)(65280)(0)(1)(4)");
    view_->SetZoomPercent(zoom);
    TGenericMark* mark = Editor().Items(0);
    testing::Click(Image(), mark->BoundsRect().center());
    ASSERT_EQ(handler_->SelectedMark(), mark);
    TControlResizer* resizer = mark->Resizer();
    ASSERT_NE(resizer, nullptr);
    ASSERT_TRUE(resizer->isVisible());
    // Each round moves the mark by (7, 5) and back, so ten rounds must end where they began. At
    // 200 % seven screen pixels are 3.5 picture pixels, so a rounding error or a border of 5 taken
    // into the mark would add up and show.
    for (int i = 0; i < 10; ++i) {
      const QPoint c = resizer->rect().center();
      Drag(resizer, c, {c + QPoint(4, 3), c + QPoint(7, 5)});
      Drag(resizer, c, {c - QPoint(7, 5)});
    }
    EXPECT_EQ(mark->Rect(), (TAnnotationRect{40, 30, 140, 90}));
    EXPECT_TRUE(mark->Modified());
    // The border is 5 screen pixels at each tested zoom. At 100 % bounds of (40, 30) sized 100 x
    // 60 give a resizer at (35, 25) sized 110 x 70.
    EXPECT_EQ(resizer->geometry(), mark->BoundsRect().adjusted(-5, -5, 5, 5));
  }
}

TEST_F(AnnotationMode, GrabBoxResizesOnlyItsEdges) {
  Enter("(1)(2)(40)(30)(140)(90)(1)(65280)(0)(1)(4)");
  TGenericMark* mark = Editor().Items(0);
  testing::Click(Image(), {60, 50});
  ASSERT_NE(mark->Resizer(), nullptr);
  // The bottom-right box is centred on the resizer's bottom-right corner.
  const QRect bounds = mark->Resizer()->geometry();
  // left() + width() is one more than QRect::right(). Here the point is (35 + 110, 25 + 70) =
  // (145, 95), just outside the resizer but within the box centred on its corner.
  QWidget* box = Image()->childAt(bounds.left() + bounds.width(), bounds.top() + bounds.height());
  ASSERT_NE(box, nullptr);
  const QPoint c = box->rect().center();
  SendMouse(box, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
  // The resizer holds the mouse from the press on.
  const QPoint to = mark->Resizer()->mapFromParent(box->mapToParent(c)) + QPoint(20, 10);
  // The move goes to the resizer and not to the box that was pressed. An offset of (20, 10) takes
  // the right side from 140 to 160 and the bottom from 90 to 100, while left and top stay.
  SendMouse(mark->Resizer(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(mark->Resizer()->Dragging());
  SendMouse(mark->Resizer(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(mark->Rect(), (TAnnotationRect{40, 30, 160, 100}));
}

TEST_F(AnnotationMode, HighlightDarkensThePictureAndAFilledRectangleCoversIt) {
  // Apart from their rectangles the two marks differ only in the field after the colour: 1 makes
  // the first a highlight, 0 makes the second opaque.
  Enter("(2)(2)(10)(10)(60)(60)(1)(65535)(1)(1)(4)(2)(100)(10)(150)(60)(1)(65535)(0)(1)(4)");
  const QImage painted = Image()->grab().toImage();
  TDibGraphic& display = view_->DisplayGraphic();
  for (QPoint p : {QPoint(20, 20), QPoint(50, 40)}) {
    const TRGBQuad under = display.Pixels(p.x(), p.y());
    const QColor shown = painted.pixelColor(p);
    EXPECT_EQ(shown.red(), under.rgbRed) << "yellow keeps red";
    EXPECT_EQ(shown.green(), under.rgbGreen) << "and green";
    EXPECT_EQ(shown.blue(), 0) << "and takes the blue away";
  }
  // Two different colours under one mark rule out a flat fill, which the checks of single channels
  // might let through.
  EXPECT_NE(painted.pixelColor(20, 20), painted.pixelColor(50, 40)) << "the picture shows through";
  EXPECT_EQ(painted.pixelColor(110, 20), QColor(255, 255, 0));
  EXPECT_EQ(painted.pixelColor(140, 40), QColor(255, 255, 0));
  EXPECT_EQ(painted.pixelColor(200, 40).rgb(),
            qRgb(display.Pixels(200, 40).rgbRed, display.Pixels(200, 40).rgbGreen,
                 display.Pixels(200, 40).rgbBlue))
      << "outside the marks the picture";
}

TEST_F(AnnotationMode, DeletingTheSelectedMarkLeavesNothingSelected) {
  Enter(EveryKind());
  // The note and the rectangle overlap, but the note covers Y 0 to 29 only, as the bottom is
  // exclusive. Y = 30 therefore hits the rectangle.
  testing::Click(Image(), {20, 30});
  TGenericMark* selected = handler_->SelectedMark();
  ASSERT_NE(selected, nullptr);
  handler_->DeleteSelected();
  EXPECT_EQ(handler_->SelectedMark(), nullptr);
  EXPECT_EQ(Editor().Count(), 3);
  // After the deletion the old pointer serves only as a value to search for and must not be
  // dereferenced.
  EXPECT_EQ(Editor().IndexOf(selected), -1);
  int dialogs = 0;
  // Replaces the modal dialog, which would wait for a user, by a counter that answers OK.
  handler_->RunDialog = [&](TAnnotationsPropertyDialog&) { return ++dialogs, ui::mrOk; };
  handler_->ShowProperties();
  EXPECT_EQ(dialogs, 0) << "Properties... does nothing without a selection";
}

TEST_F(AnnotationMode, ClickOnThePictureDeselectsExceptWhenCentred) {
  Enter(EveryKind());
  testing::Click(Image(), {20, 30});
  ASSERT_NE(handler_->SelectedMark(), nullptr);
  testing::Click(Image(), {180, 250});
  EXPECT_EQ(handler_->SelectedMark(), nullptr);
  EXPECT_FALSE(Editor().Items(0)->Selected());

  testing::Click(Image(), {20, 30});
  // With the view centred the same click at (180, 250) must leave the selection alone.
  view_->SetCentered(true);
  EXPECT_FALSE(Editor().MarksVisible()) << "marks assume the picture at the origin";
  testing::Click(Image(), {180, 250});
  EXPECT_NE(handler_->SelectedMark(), nullptr);
}

TEST_F(AnnotationMode, PropertiesDialogLoadsAndSavesEveryKind) {
  Enter(EveryKind());
  for (int i = 0; i < Editor().Count(); ++i) {
    TGenericMark* mark = Editor().Items(i);
    SCOPED_TRACE(mark->Kind());
    TAnnotationMark before;
    mark->SaveTo(before);
    // Selects the mark directly, since the hidden line cannot be reached by a mouse click.
    handler_->MarkClick(mark);
    handler_->RunDialog = [](TAnnotationsPropertyDialog& dialog) {
      // The blanks around the number must be accepted.
      dialog.EditLeft->SetText(" 5 ");
      dialog.SetShapeColor(0x123456);
      return ui::mrOk;
    };
    handler_->ShowProperties();
    TAnnotationMark after;
    mark->SaveTo(after);
    TAnnotationMark expected = before;
    // Only the left side moves; the right one stays, so the rectangle from 10 to 110 becomes 5 to
    // 110 and is not shifted.
    expected.Rect.Left = 5;
    expected.Color = 0x123456;
    EXPECT_EQ(after, expected) << "only what the dialog changed";
  }
  TAnnotationsPropertyDialog dialog;
  dialog.Load(*Editor().Items(1));
  EXPECT_EQ(dialog.EditFont->Text(), "Arial, 12, Bold");
  dialog.EditTop->SetText("x");
  EXPECT_THROW(dialog.Save(*Editor().Items(1)), base::EConvertError);
}

TEST(AnnotationMarks, MarkWithoutEditorIsRefused) {
  // The exception is caught by hand because its text is checked too; ADD_FAILURE is reached only
  // if the constructor accepts the null editor.
  try {
    TRectangleMark mark(nullptr);
    ADD_FAILURE();
  } catch (const base::Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid Parent for Mark");
  }
}

}  // namespace
}  // namespace imaging
