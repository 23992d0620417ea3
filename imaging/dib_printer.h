// TDibGraphicPrinter: prints one picture on a printer in one of six print
// modes, sizing and placing it on the page, optionally choosing the page
// orientation and running its own print job.
//
// The printer is reached through TPrintDevice, so that this library stays
// free of the desktop: imaging/qt/qt_print_device.h adapts the program's one
// printer. All device values are device pixels of the printable area, whose
// top-left corner is the origin of drawing.
//
// Print, in order (AutoDocument on):
//   1. empty picture: EDedaravuError "Nothing to print", the device untouched;
//   2. SetOrientation (the rule at PageOrientationFor), ReadMetrics again;
//   3. the rectangle (PrintRect) — an arithmetic failure also ends here;
//   4. the hourglass from here to the end of the call, whatever happens;
//   5. SetTitle(title), BeginDoc — a failing start passes to the caller;
//   6. StretchDraw, EndDoc — a failure of either calls Abort and passes the
//      first error on.
// With AutoDocument off steps 2's orientation, 5, 6's EndDoc and Abort are
// left out: the drawing goes into the caller's own job, whose orientation
// the caller chose.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/dib_graphic.h"

namespace imaging {

// A one-byte value: every value above 5 prints as pmFullPage.
enum TPrintMode : uint8_t {
  pmOriginalSize = 0,
  pmFullPage = 1,
  pmSpecificWidth = 2,
  pmSpecificHeight = 3,
  pmSpecificWidthAndHeight = 4,
  pmStretchToPage = 5,
};

enum class TPrinterOrientation { poPortrait, poLandscape };

// What the printer tells of its page under the current orientation.
struct TPrinterMetrics {
  int HorzRes = 0;          // printable width, device pixels
  int VertRes = 0;          // printable height, device pixels
  int LogPixelsX = 0;       // device pixels per inch
  int LogPixelsY = 0;
  int PrintingOffsetX = 0;  // the printable area's corner on the paper
  int PrintingOffsetY = 0;
  bool operator==(const TPrinterMetrics&) const = default;
};

// Right and Bottom are exclusive, as the drawing call takes them.
struct TPrintRect {
  int64_t Left = 0;
  int64_t Top = 0;
  int64_t Right = 0;
  int64_t Bottom = 0;
  bool operator==(const TPrintRect&) const = default;
};

class TPrintDevice {
 public:
  virtual ~TPrintDevice() = default;
  virtual TPrinterMetrics ReadMetrics() = 0;
  virtual void SetOrientation(TPrinterOrientation orientation) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void BeginDoc() = 0;
  virtual void EndDoc() = 0;
  // Only called after a successful BeginDoc; must not raise.
  virtual void Abort() = 0;
  // Draws the whole picture stretched into the rectangle of the running job.
  virtual void StretchDraw(const TPrintRect& rect, TDibGraphic& graphic) = 0;
};

// Landscape when the printed shape is wider than tall: in pmSpecificWidthAndHeight
// the asked width against height in inches, in every other mode the picture's
// pixels.
TPrinterOrientation PageOrientationFor(TPrintMode mode, double width, double height,
                                       const TDibGraphic& graphic);

class TDibGraphicPrinter {
 public:
  // Reads the device's metrics; mode pmFullPage, 5 by 5 inches, no margins,
  // AutoDocument on, no title.
  explicit TDibGraphicPrinter(TPrintDevice& device);

  TPrintMode PrintMode() const { return print_mode_; }
  // Reads the device's metrics again, then stores mode.
  void SetPrintMode(TPrintMode mode);

  // Inches: the printed width (pmSpecificWidth, pmSpecificWidthAndHeight) and
  // height (pmSpecificHeight, pmSpecificWidthAndHeight).
  double Width() const { return width_; }
  void SetWidth(double value) { width_ = value; }
  double Height() const { return height_; }
  void SetHeight(double value) { height_ = value; }
  // Inches from the paper's edge, in every mode but pmFullPage and
  // pmStretchToPage; a margin inside the unprintable border moves nothing.
  double LeftMargin() const { return left_margin_; }
  void SetLeftMargin(double value) { left_margin_ = value; }
  double TopMargin() const { return top_margin_; }
  void SetTopMargin(double value) { top_margin_ = value; }
  bool AutoDocument() const { return auto_document_; }
  void SetAutoDocument(bool value) { auto_document_ = value; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& value) { title_ = value; }

  // The metrics last read from the device.
  const TPrinterMetrics& Metrics() const { return metrics_; }

  // Where graphic lands under the current metrics; EDedaravuError "Nothing to
  // print" for an empty picture, base::Exception "DvMisc unit: Error in
  // SafeTrunc." when an edge leaves the device's 32-bit coordinates.
  TPrintRect PrintRect(const TDibGraphic& graphic) const;

  void Print(TDibGraphic& graphic);

 private:
  TPrintDevice& device_;
  TPrintMode print_mode_ = pmFullPage;
  double width_ = 5.0;
  double height_ = 5.0;
  double left_margin_ = 0;
  double top_margin_ = 0;
  bool auto_document_ = true;
  std::string title_;
  TPrinterMetrics metrics_;
};

}  // namespace imaging
