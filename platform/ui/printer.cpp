#include "platform/ui/printer.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

namespace ui {

QPrinter& Printer() {
  // Never destroyed: a printer torn down after the application object is gone
  // may touch what has already been freed.
  static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
  return *printer;
}

bool PrinterSetupDialog(QWidget* parent) {
  DialogRequest request;
  request.kind = DialogRequest::PrinterSetup;
  request.caption = "Print Setup";
  request.buttons = mbOKCancel;
  int result = mrCancel;
  if (AskHook(request, result)) return result == mrOk;
  QPrintDialog dialog(&Printer(), parent ? parent : QApplication::activeWindow());
  dialog.setWindowTitle("Print Setup");
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace ui
