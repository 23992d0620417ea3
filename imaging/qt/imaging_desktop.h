// What the Qt-free imaging library gets from the desktop: the busy cursor of
// its hourglass nesting, the frame timer of animated pictures and the screen
// resolution; and the picture view's quick-select, rubber-band and
// annotation modes. Installed once at program start, after the QGuiApplication
// exists.
#pragma once

namespace imaging {

void InstallImagingDesktop();

}  // namespace imaging
