// Runs the system's Python (/usr/bin/python3) as an independent reference
// for the storage tests: a script file or inline code, with arguments, and
// its standard output as text.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/processes.h"

namespace storage::testing {

// Answers the script's standard output; `ok` says whether it exited with 0.
inline std::string RunPython(const std::vector<std::string>& args, bool& ok) {
  std::vector<std::string> argv{"/usr/bin/python3"};
  argv.insert(argv.end(), args.begin(), args.end());
  test_support::RunResult run = test_support::RunProgram(argv);
  ok = run.exit_code == 0;
  return std::move(run.output);
}

// The lines of the cipher reference script that begin with `kind`, split
// into their fields after it; empty when the script failed its self-checks.
inline std::vector<std::vector<std::string>> ReferenceCases(const std::string& kind) {
  bool ok = false;
  const std::string output = RunPython({TARVEL_TEST_DIR "/cipher_reference.py"}, ok);
  std::vector<std::vector<std::string>> cases;
  if (!ok) return cases;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first != kind) continue;
    cases.emplace_back();
    for (std::string field; fields >> field;) cases.back().push_back(field);
  }
  return cases;
}

inline std::string ToHex(const void* data, size_t size) {
  static const char* digits = "0123456789abcdef";
  const auto* p = static_cast<const unsigned char*>(data);
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += digits[p[i] >> 4];
    text += digits[p[i] & 15];
  }
  return text;
}

inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace storage::testing
