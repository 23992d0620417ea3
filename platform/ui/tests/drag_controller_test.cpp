/*
 * Drives a whole drag with synthetic mouse events on two children of one form and judges it by the
 * log that the handlers write. A press and a first move on the source call BeginDrag, later moves
 * go to the form in its own coordinates, and the release ends the drag. OnDragOver decides through
 * target_accepts whether a drop may follow. OnEndDrag writes the last log entry, so comparing the
 * full log checks the order of events as well as their presence.
 */
#include "platform/ui/drag_controller.h"

#include <gtest/gtest.h>

#include "platform/ui/form.h"
#include "platform/ui/input_events.h"
#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

// A source on the left, a target on the right; the source begins a drag on
// a move with the left button down, as the thumbnails do.
class DragFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    form.SetBounds(0, 0, 300, 100);
    source = new QWidget(&form);
    source->setGeometry(0, 0, 100, 100);
    target = new QWidget(&form);
    target->setGeometry(200, 0, 100, 100);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Events(source).OnMouseMove = [this](QWidget* s, ShiftState shift, int, int) {
      // Moves keep arriving while the button is down; the Source() test keeps them from calling
      // BeginDrag again once the controller has a source.
      if ((shift & ssLeft) && !DragController::Instance().Source()) BeginDrag(s);
    };
    Events(source).OnEndDrag = [this](QWidget*, QWidget* t, int, int) {
      log.push_back(t == target ? "end on target" : "end without target");
    };
    Events(target).OnDragOver = [this](QWidget*, QWidget* src, int, int, DragState state,
                                       bool& accept) {
      EXPECT_EQ(src, source);
      if (state == dsDragEnter) log.push_back("enter");
      accept = target_accepts;
    };
    Events(target).OnDragDrop = [this](QWidget*, QWidget* src, int x, int y) {
      EXPECT_EQ(src, source);
      log.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
    };
  }
  void TearDown() override { form.Hide(); }

  // The press and first move use source coordinates, the last move form coordinates. The source
  // sits at 0,0, so both agree there.
  void PressAndMove(QPoint to_in_form) {
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(source, QPoint(12, 12));  // begins the drag
    QTest::mouseMove(&form, to_in_form);
  }

  Application& app = TestApp();  // before the form
  Form form;
  QWidget* source = nullptr;
  QWidget* target = nullptr;
  bool target_accepts = true;
  std::vector<std::string> log;
};

TEST_F(DragFixture, DropOnAnAcceptingTargetGivesItSourceAndPoint) {
  PressAndMove(QPoint(230, 40));
  QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(230, 40));
  // The target starts at x 200, so form point 230,40 reaches OnDragDrop as 30,40.
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "drop 30,40", "end on target"}));
  EXPECT_FALSE(DragController::Instance().Source());
}

TEST_F(DragFixture, MovesUnderTheThresholdNeverStartTheDrag) {
  QTest::mousePress(source, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(source, QPoint(12, 12));
  QTest::mouseMove(source, QPoint(12 + 19, 12 + 19));
  // After 19 more pixels on both axes the drag is still pending; the release then reports its end
  // with no "enter" before it.
  EXPECT_TRUE(DragController::Instance().Pending());
  QTest::mouseRelease(source, Qt::LeftButton, {}, QPoint(31, 31));
  EXPECT_EQ(log, (std::vector<std::string>{"end without target"}));
}

TEST_F(DragFixture, RefusedTargetGetsNoDrop) {
  target_accepts = false;
  PressAndMove(QPoint(230, 40));
  QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(230, 40));
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "end without target"}));
}

TEST_F(DragFixture, ReleaseThatEndsADragIsNotDeliveredAsAClick) {
  int clicks = 0;
  int ups = 0;
  Events(source).OnClick = [&](QWidget*) { ++clicks; };
  Events(source).OnMouseUp = [&](QWidget*, MouseButton, ShiftState, int, int) { ++ups; };
  PressAndMove(QPoint(50, 50));
  QTest::mouseRelease(source, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(ups, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"end without target"}));
}

}  // namespace
}  // namespace ui
