#include "imaging/qt/imaging_desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <memory>

#include "imaging/arithmetic.h"
#include "imaging/dib_graphic.h"
#include "imaging/progress.h"
#include "imaging/qt/annotation_mouse_handler.h"
#include "imaging/qt/image_scroll_box.h"
#include "imaging/qt/quick_select_mouse_handler.h"
#include "imaging/qt/rubberband_mouse_handler.h"
#include "platform/ui/screen_cursor.h"

namespace imaging {

namespace {

// A single-shot QTimer of the GUI thread; the picture restarts it after each
// tick.
class TQtFrameTimer : public TFrameTimer {
 public:
  explicit TQtFrameTimer(std::function<void()> on_tick) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, std::move(on_tick));
  }
  void Start(int interval_ms) override { timer_.start(interval_ms); }
  void Stop() override { timer_.stop(); }

 private:
  QTimer timer_;
};

bool OnGuiThread() {
  return QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

void InstallImagingDesktop() {
  // The hourglass writes the program's one screen cursor value, which the
  // editor also reads back as its busy flag.
  SetHourglassHandler([](bool busy) {
    if (!OnGuiThread()) return;
    ui::SetScreenCursor(busy ? ui::crHourGlass : ui::crDefault);
  });
  // Only the GUI thread gets a timer: a picture animated elsewhere (it never
  // is) asks again when it is animated on the GUI thread.
  SetFrameTimerFactory([](std::function<void()> on_tick) -> std::unique_ptr<TFrameTimer> {
    if (!OnGuiThread()) return nullptr;
    return std::make_unique<TQtFrameTimer>(std::move(on_tick));
  });
  TImageScrollBox::SetMouseHandlerFactory(
      mmQuickSelect,
      [](TImageScrollBox& view) -> TMouseHandler* { return new TQuickSelectMouseHandler(view); });
  TImageScrollBox::SetMouseHandlerFactory(
      mmRubberband,
      [](TImageScrollBox& view) -> TMouseHandler* { return new TRubberbandMouseHandler(view); });
  TImageScrollBox::SetMouseHandlerFactory(
      mmAnnotations,
      [](TImageScrollBox& view) -> TMouseHandler* { return new TAnnotationMouseHandler(view); });
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const auto dpi = [](qreal v) { return static_cast<uint16_t>(v > 0 && v < 65536 ? Round(v) : 96); };
    SetScreenDpi(dpi(screen->logicalDotsPerInchX()), dpi(screen->logicalDotsPerInchY()));
  }
}

}  // namespace imaging
