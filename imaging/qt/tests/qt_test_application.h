// The one QApplication of the imaging Qt tests, with the desktop services
// of the imaging library installed; made on first use, whichever test
// comes first.
#pragma once

#include <QApplication>

#include "imaging/qt/imaging_desktop.h"

namespace imaging::testing {

inline QApplication& QtTestApp() {
  static int argc = 1;
  static char name[] = "imaging_qt_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!a) a = new QApplication(argc, argv);
    InstallImagingDesktop();
    return a;
  }();
  return *app;
}

}  // namespace imaging::testing
