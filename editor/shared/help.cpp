#include "editor/shared/help.h"

#include "editor/shared/app_paths.h"
#include "editor/shared/ui_procedures.h"
#include "platform/base/fs.h"
#include "platform/base/process.h"

namespace editor {

std::string HelpFolder() { return AppPath() + "help/"; }

std::string HelpPage(int context) {
  return HelpFolder() + (context == 0 ? std::string("index.html") : "context-" + std::to_string(context) + ".html");
}

bool ShowHelpContext(int context) {
  const std::string page = HelpPage(context);
  if (!base::FileExists(page)) {
    ShowInfo("The help page " + page + " is not installed.");
    return false;
  }
  // A page of our own folder, named by us: the viewer gets it as one argument.
  if (!base::StartProgram("xdg-open", {page})) {
    ShowInfo("No viewer could be started for the help page " + page + ".");
    return false;
  }
  return true;
}

bool ShowHelpContents() { return ShowHelpContext(0); }

}  // namespace editor
