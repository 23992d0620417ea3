// scan_markers <program>... [--text t]...
//
// Fails when a section marker text or a container signature stands in the
// program image itself, that is before the first appended section: the
// programs find their sections and their album by searching their own file,
// so such a text in the code would be found first.
#include <iostream>
#include <string>
#include <vector>

#include "editor/shared/exe_mod.h"
#include "platform/base/strings.h"

namespace {

// Offset of the first real section start: the marker, a name of upper-case
// letters, digits or '_', and the 0xB6 byte. The file's size when none.
size_t FirstSection(const std::string& image, const std::string& start_text) {
  for (size_t at = image.find(start_text); at != std::string::npos; at = image.find(start_text, at + 1)) {
    size_t i = at + start_text.size();
    while (i < image.size() && ((image[i] >= 'A' && image[i] <= 'Z') || (image[i] >= '0' && image[i] <= '9') ||
                                image[i] == '_'))
      ++i;
    if (i < image.size() && image[i] == '\xB6') return at;
  }
  return image.size();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string start_text = editor::SectionStartMarker("").substr(0, 4);
  std::vector<std::string> texts = {start_text, editor::SectionEndMarker("").substr(0, 4)};
  std::vector<std::string> programs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Extra texts come lower-case and are searched upper-cased, so that this
    // tool's command line never holds them either.
    if (arg == "--text" && i + 1 < argc) texts.push_back(base::UpperCase(argv[++i]));
    else programs.push_back(arg);
  }
  if (programs.empty()) {
    std::cerr << "usage: scan_markers <program>... [--text t]...\n";
    return 2;
  }
  int findings = 0;
  for (const auto& program : programs) {
    const std::string image = editor::LoadFileToString(program);
    const size_t image_end = FirstSection(image, start_text);
    for (const auto& text : texts) {
      const size_t at = image.find(text);
      if (at < image_end) {
        std::cerr << program << ": \"" << text << "\" stands in the program image at offset " << at << "\n";
        ++findings;
      }
    }
  }
  std::cout << "scan_markers: " << programs.size() << " programs, " << findings << " findings\n";
  return findings == 0 ? 0 : 1;
}
