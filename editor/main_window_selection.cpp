// Selection of thumbnails in the main window.
#include "editor/main_window.h"

namespace editor {

std::vector<std::string> TMain_F::GetSelectedThumbFileNames() { return {}; }

}  // namespace editor
