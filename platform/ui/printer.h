// The one printer of the process: printer setup and printing use the same
// QPrinter, so a choice made in the setup dialog holds for later prints.
#pragma once

class QPrinter;
class QWidget;

namespace ui {

QPrinter& Printer();
// True when the user confirmed the setup.
bool PrinterSetupDialog(QWidget* parent = nullptr);

}  // namespace ui
