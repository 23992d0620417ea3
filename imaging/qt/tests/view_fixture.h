// A picture view of 300 x 200 without a frame on a shown parent, and mouse
// events sent to any widget with the buttons held that the handlers read.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QMouseEvent>

#include "imaging/qt/image_scroll_box.h"
#include "imaging/qt/tests/qt_test_application.h"
#include "imaging/tests/codec_test_support.h"

namespace imaging::testing {

class ShownView : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    parent_ = std::make_unique<QWidget>();
    parent_->resize(800, 600);
    view_ = new TImageScrollBox(parent_.get());
    view_->setFrameStyle(QFrame::NoFrame);
    view_->resize(300, 200);
    parent_->show();
  }
  void TearDown() override { parent_.reset(); }

  // A gradient picture (true colour: red across, green down).
  void Show(int width, int height, TImageFormat format = ifTrueColor) {
    TDibGraphic picture;
    FillPattern(picture, width, height, format);
    view_->AssignGraphic(&picture);
  }
  QWidget* Image() const { return view_->InnerImage(); }

  std::unique_ptr<QWidget> parent_;
  TImageScrollBox* view_ = nullptr;
};

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Press at From, move through the points, release at the last one; the
// points are in the target's coordinates.
inline void Drag(QWidget* target, QPoint from, std::initializer_list<QPoint> through) {
  SendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  QPoint last = from;
  for (QPoint p : through) {
    SendMouse(target, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    last = p;
  }
  SendMouse(target, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
}

inline void Click(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  SendMouse(target, QEvent::MouseButtonPress, at, button, button);
  SendMouse(target, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

}  // namespace imaging::testing
