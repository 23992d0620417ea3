/*
 * Turns integer cursor codes into Qt shapes and shows them either on one widget or over the whole
 * program through Qt's override cursor. The last code set and a flag for a pushed override are
 * shared state that SetScreenCursor alone writes. Widget cursors bypass both, so they lie ready
 * beneath an override and reappear once it is removed.
 */
#include "platform/ui/screen_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

namespace ui {
namespace {

int current = crDefault;
// True while an override from SetScreenCursor is on Qt's stack, which pairs one restore with one
// set.
bool override_active = false;

Qt::CursorShape ShapeOf(int cursor) {
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crDrag: case crMultiDrag: return Qt::DragMoveCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crHandOpened: return Qt::OpenHandCursor;
    case crHandClosed: return Qt::ClosedHandCursor;
    // crDefault, crArrow and unknown codes all end here as the arrow.
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

int ScreenCursor() { return current; }

void SetControlCursor(QWidget* control, int cursor) {
  if (cursor == crDefault) {
    control->unsetCursor();
  } else {
    control->setCursor(QCursor(ShapeOf(cursor)));
  }
}

void SetScreenCursor(int cursor) {
  // Stored before the application check, so ScreenCursor reads the value back even when there is
  // no QGuiApplication to show it.
  current = cursor;
  if (!qGuiApp) return;
  // At most one override is ever pushed: the value has no nesting.
  if (cursor == crDefault) {
    if (override_active) QGuiApplication::restoreOverrideCursor();
    override_active = false;
  } else if (override_active) {
    // Swaps the shape in place: crHourGlass, crDrag, crDefault run as set, change, restore and
    // leave Qt's stack as it was.
    QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(cursor)));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
    override_active = true;
  }
}

}  // namespace ui
