// append_section <program> <NAME> <file>
//
// Run by the build after linking: puts <file> into <program> as its named
// section NAME (an existing section of that name is replaced), as the very
// last step, so that nothing that rewrites the linked file can drop it.
#include <iostream>
#include <string>

#include "editor/shared/exe_mod.h"
#include "platform/base/exception.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: append_section <program> <NAME> <file>\n";
    return 2;
  }
  try {
    editor::SetExecutablePath(argv[1]);
    editor::DeleteSection(argv[2]);
    editor::AppendFileAsSection(argv[2], argv[3]);
    editor::ReplaceFileAtomically(argv[1], editor::ExeImage());
  } catch (const base::Exception& e) {
    std::cerr << "append_section: " << e.Message() << "\n";
    return 1;
  }
  return 0;
}
