// The desktop's answer to libpng's warnings: one "PNG Error" box per file
// read or written on the GUI thread, listing its warnings (the harmless ones
// already dropped). Files handled on other threads show nothing; their
// warnings stay with the picture.
#pragma once

namespace imaging {

// Installs the sink; call on the GUI thread, which it then belongs to.
void InstallPngWarningBox();

}  // namespace imaging
