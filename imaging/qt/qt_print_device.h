// The picture printer's device over a QPrinter. The metrics are those of the
// printer's paint rectangle in device pixels: its size (HORZRES, VERTRES), the
// printer's resolution (LOGPIXELS, both axes) and its top-left corner on the
// paper (the printing offset); a painter on the printer starts at that corner.
//
// States: idle -> BeginDoc -> printing -> EndDoc or Abort -> idle. A job is
// one QPainter on the printer; drawing outside a job raises, so a caller that
// prints with AutoDocument off runs its own job through BeginDoc and EndDoc
// and may draw more on Canvas() between them.
#pragma once

#include <QPainter>

#include "imaging/dib_printer.h"

class QPrinter;

namespace imaging {

class TQtPrintDevice : public TPrintDevice {
 public:
  explicit TQtPrintDevice(QPrinter& printer);
  // Ends a job still running.
  ~TQtPrintDevice() override;
  TQtPrintDevice(const TQtPrintDevice&) = delete;
  TQtPrintDevice& operator=(const TQtPrintDevice&) = delete;

  TPrinterMetrics ReadMetrics() override;
  void SetOrientation(TPrinterOrientation orientation) override;
  void SetTitle(const std::string& title) override;
  // Raises base::Exception "Printer is printing" inside a job and "Printing
  // could not be started" when the printer refuses the job (no printer, an
  // output file that cannot be written).
  void BeginDoc() override;
  // Raises base::Exception "Printing not in progress" outside a job and
  // "Printing could not be finished" when the printer fails to complete it.
  void EndDoc() override;
  void Abort() override;
  // The rectangle's coordinates are clamped to what Qt can hold. Raises
  // base::Exception "Printing not in progress" outside a job.
  void StretchDraw(const TPrintRect& rect, TDibGraphic& graphic) override;

  bool Printing() const { return painter_.isActive(); }
  // The running job's painter.
  QPainter& Canvas() { return painter_; }

 private:
  QPrinter& printer_;
  QPainter painter_;
};

// The device over ui::Printer(), the process's one printer, for the picture
// printers of the whole program.
TQtPrintDevice& PrinterDevice();

}  // namespace imaging
