#include "imaging/dib_printer.h"

#include <algorithm>
#include <limits>

#include "imaging/dib_types.h"
#include "imaging/arithmetic.h"
#include "imaging/progress.h"
#include "platform/base/exception.h"

namespace imaging {

namespace {

// A picture may carry 0 dpi (PCX and BMP files allow it): it prints at the
// screen's resolution, as it is shown.
long double DpiOrScreen(uint16_t dpi, uint16_t screen_dpi) { return dpi != 0 ? dpi : screen_dpi; }

// The picture at its own resolution in device pixels, shrunk by one factor in
// both directions until it fits the printable area.
void OriginalSize(const TDibGraphic& g, const TPrinterMetrics& m, int64_t& dw, int64_t& dh) {
  const long double sx = m.LogPixelsX / DpiOrScreen(g.XDpi(), ScreenXDpi());
  const long double sy = m.LogPixelsY / DpiOrScreen(g.YDpi(), ScreenYDpi());
  dw = SafeTrunc(g.Width() * sx);
  dh = SafeTrunc(g.Height() * sy);
  // A side truncated to 0 sets no limit on the factor.
  long double fit = 1;
  if (dw > 0) fit = std::min(fit, static_cast<long double>(m.HorzRes) / dw);
  if (dh > 0) fit = std::min(fit, static_cast<long double>(m.VertRes) / dh);
  // The factor is kept in single precision: one pixel less than the area may
  // result, never more than rounding of the area itself.
  const float f = static_cast<float>(fit);
  if (f < 1) {
    dw = SafeTrunc(dw * static_cast<long double>(f));
    dh = SafeTrunc(dh * static_cast<long double>(f));
  }
}

}  // namespace

TPrinterOrientation PageOrientationFor(TPrintMode mode, double width, double height,
                                       const TDibGraphic& graphic) {
  const bool wide = mode == pmSpecificWidthAndHeight ? width > height : graphic.Width() > graphic.Height();
  return wide ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
}

TDibGraphicPrinter::TDibGraphicPrinter(TPrintDevice& device) : device_(device) { SetPrintMode(pmFullPage); }

void TDibGraphicPrinter::SetPrintMode(TPrintMode mode) {
  metrics_ = device_.ReadMetrics();
  print_mode_ = mode;
}

TPrintRect TDibGraphicPrinter::PrintRect(const TDibGraphic& graphic) const {
  if (graphic.IsEmpty() || graphic.Width() <= 0 || graphic.Height() <= 0)
    throw EDedaravuError("Nothing to print");
  const TPrinterMetrics& m = metrics_;
  const long double w = graphic.Width(), h = graphic.Height();
  int64_t dw = 0, dh = 0;
  switch (print_mode_) {
    case pmOriginalSize:
      OriginalSize(graphic, m, dw, dh);
      break;
    case pmSpecificWidth:
      dw = SafeTrunc(static_cast<long double>(m.LogPixelsX) * width_);
      dh = SafeTrunc(h * (dw / w));
      break;
    case pmSpecificHeight:
      dh = SafeTrunc(static_cast<long double>(m.LogPixelsY) * height_);
      dw = SafeTrunc(w * (dh / h));
      break;
    case pmSpecificWidthAndHeight:
      dw = SafeTrunc(static_cast<long double>(m.LogPixelsX) * width_);
      dh = SafeTrunc(static_cast<long double>(m.LogPixelsY) * height_);
      break;
    case pmStretchToPage:
      dw = m.HorzRes - 1;
      dh = m.VertRes - 1;
      break;
    default:  // pmFullPage and every value above the last mode
      dw = m.HorzRes;
      dh = SafeTrunc(h * (dw / w));
      if (dh >= m.VertRes) {
        dh = m.VertRes;
        dw = SafeTrunc(w * (dh / h));
      }
      break;
  }
  TPrintRect rect{0, 0, dw, dh};
  if (print_mode_ != pmFullPage && print_mode_ != pmStretchToPage) {
    // Margins run from the paper's edge, the device's origin is the printable
    // area's corner: only the part of a margin beyond the offset moves.
    const int64_t off_x =
        std::max<int64_t>(0, SafeTrunc(static_cast<long double>(m.LogPixelsX) * left_margin_) - m.PrintingOffsetX);
    const int64_t off_y =
        std::max<int64_t>(0, SafeTrunc(static_cast<long double>(m.LogPixelsY) * top_margin_) - m.PrintingOffsetY);
    rect = {off_x, off_y, off_x + dw, off_y + dh};
  }
  // Device coordinates are Integers: a size beyond them fails like any other
  // truncation out of range.
  for (const int64_t v : {rect.Left, rect.Top, rect.Right, rect.Bottom})
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      throw base::Exception("DvMisc unit: Error in SafeTrunc.");
  return rect;
}

void TDibGraphicPrinter::Print(TDibGraphic& graphic) {
  if (graphic.IsEmpty()) throw EDedaravuError("Nothing to print");
  if (auto_document_) device_.SetOrientation(PageOrientationFor(print_mode_, width_, height_, graphic));
  metrics_ = device_.ReadMetrics();
  const TPrintRect rect = PrintRect(graphic);
  THourglassScope hourglass;
  if (auto_document_) {
    device_.SetTitle(title_);
    device_.BeginDoc();
  }
  try {
    device_.StretchDraw(rect, graphic);
    if (auto_document_) device_.EndDoc();
  } catch (...) {
    if (auto_document_) device_.Abort();
    throw;
  }
}

}  // namespace imaging
