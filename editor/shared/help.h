// Help: the contents and the numbered contexts of the program's help.
//
// The help of this system is a folder of local pages beside the program,
// "help/" in the program folder: "index.html" is the contents and
// "context-<n>.html" the page of context n. A missing page is reported with
// an information message instead of opening nothing.
#pragma once

#include <string>

namespace editor {

std::string HelpFolder();
std::string HelpPage(int context);  // 0: the contents
// Opens the page with the desktop's viewer; false (after the message) when
// the page is missing or no viewer could be started.
bool ShowHelpContents();
bool ShowHelpContext(int context);

}  // namespace editor
