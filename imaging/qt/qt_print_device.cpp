/*
 * Runs print jobs for the picture printer by keeping one QPainter on a QPrinter. The painter's
 * active state is the only record of whether a job runs: BeginDoc activates it, EndDoc and Abort
 * end it, and drawing is refused without it.
 */
#include "imaging/qt/qt_print_device.h"

#include <QPageLayout>
#include <QPrinter>
#include <algorithm>
#include <limits>

#include "imaging/qt/dib_image.h"
#include "platform/base/exception.h"
#include "platform/ui/printer.h"

namespace imaging {

namespace {

// Limits to half the int range so that the difference of two results still fits: 1073741823 -
// (-1073741824) is 2147483647, the largest 32-bit int.
int ToInt(int64_t value) {
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
}

}  // namespace

TQtPrintDevice::TQtPrintDevice(QPrinter& printer) : printer_(printer) {}

TQtPrintDevice::~TQtPrintDevice() {
  // The painter must let go of the printer, which this class only refers to and does not own.
  if (painter_.isActive()) painter_.end();
}

TPrinterMetrics TQtPrintDevice::ReadMetrics() {
  const QRect paint = printer_.pageRect(QPrinter::DevicePixel).toRect();
  TPrinterMetrics metrics;
  metrics.HorzRes = paint.width();
  metrics.VertRes = paint.height();
  metrics.LogPixelsX = printer_.resolution();
  metrics.LogPixelsY = printer_.resolution();
  metrics.PrintingOffsetX = paint.left();
  metrics.PrintingOffsetY = paint.top();
  return metrics;
}

void TQtPrintDevice::SetOrientation(TPrinterOrientation orientation) {
  printer_.setPageOrientation(orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait);
}

void TQtPrintDevice::SetTitle(const std::string& title) { printer_.setDocName(QString::fromStdString(title)); }

void TQtPrintDevice::BeginDoc() {
  if (painter_.isActive()) throw base::Exception("Printer is printing");
  if (!painter_.begin(&printer_)) throw base::Exception("Printing could not be started");
}

void TQtPrintDevice::EndDoc() {
  if (!painter_.isActive()) throw base::Exception("Printing not in progress");
  if (!painter_.end()) throw base::Exception("Printing could not be finished");
}

void TQtPrintDevice::Abort() {
  if (!painter_.isActive()) return;
  // The printer is told to abort before the painter ends, since ending first would complete the
  // job.
  printer_.abort();
  // Leaves the painter inactive, so that a later BeginDoc is accepted.
  if (painter_.isActive()) painter_.end();
}

void TQtPrintDevice::StretchDraw(const TPrintRect& rect, TDibGraphic& graphic) {
  if (!painter_.isActive()) throw base::Exception("Printing not in progress");
  // The corners are clamped before the width and height are taken, so neither subtraction can
  // overflow.
  const int left = ToInt(rect.Left), top = ToInt(rect.Top);
  Draw(graphic, painter_, QRect(left, top, ToInt(rect.Right) - left, ToInt(rect.Bottom) - top));
}

TQtPrintDevice& PrinterDevice() {
  // Never destroyed, like the printer it stands on.
  static TQtPrintDevice* device = new TQtPrintDevice(ui::Printer());
  return *device;
}

}  // namespace imaging
