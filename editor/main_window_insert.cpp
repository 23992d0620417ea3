// The Add Pictures command of the main window.
#include "editor/main_window.h"

namespace editor {

void TMain_F::InsertPicture(int, int, int, const std::string&, const std::vector<std::string>&,
                            int, int, const std::string&) {}

void TMain_F::Menu_InsertPictureClick() {}

}  // namespace editor
