// The main window's road into the picture viewer.
#include "editor/main_window.h"

namespace editor {

void TMain_F::ShowBigImage(int) {}

}  // namespace editor
