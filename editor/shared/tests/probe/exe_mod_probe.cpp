// exe_mod_probe append NAME DATA : replaces section NAME of itself and restarts
// exe_mod_probe                  : appends "run:<XSL section>\n" to $PROBE_OUT
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "editor/shared/exe_mod.h"
#include "platform/base/exception.h"

// The startup steps run before anything else and may end the process at once with 0. Otherwise the
// exit code is 3 when changing the section raised an exception, 4 when ExecPendingRestart answers
// false, and 0 when it answers true.
int main(int argc, char** argv) {
  editor::StartupOptions options;
  // Only the variable's presence counts; even an empty value turns this on.
  options.hand_over_when_read_only = std::getenv("PROBE_HANDOVER") != nullptr;
  if (editor::RunStartupSteps(argc, argv, options) == editor::StartupResult::EndNow) return 0;
  if (argc == 4 && std::string(argv[1]) == "append") {
    try {
      editor::DeleteSection(argv[2]);
      editor::AppendSection(argv[2], argv[3]);
      editor::CommitAndRestart();
    } catch (const base::Exception& e) {
      std::cerr << e.Message() << "\n";
      return 3;
    }
  } else if (const char* out = std::getenv("PROBE_OUT")) {
    std::string data;
    editor::GetSection("XSL", data);
    std::ofstream(out, std::ios::app) << "run:" << data << "\n";
  }
  return editor::ExecPendingRestart() ? 0 : 4;
}
