/*
 * Registers a sink that joins the codec warnings of one call, one per line, and shows them in a
 * single warning box.
 */
#include "imaging/qt/png_warning_box.h"

#include <string>
#include <vector>

#include "imaging/formats/codec_warnings.h"
#include "platform/ui/dialogs.h"

namespace imaging {

void InstallPngWarningBox() {
  SetCodecWarningSink([](const std::string& title, const std::vector<std::string>& warnings) {
    std::string text;
    for (const std::string& warning : warnings) text += (text.empty() ? "" : "\n") + warning;
    ui::MessageBox(text, title, ui::MB_OK | ui::MB_ICONWARNING);
  });
}

}  // namespace imaging
