/*
 * Launches programs directly from an argument vector, and passes an address to the desktop's
 * opener once its lower-cased scheme has matched one of three prefixes.
 */
#include "platform/base/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "platform/base/strings.h"

extern char** environ;

namespace base {

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  std::string* error) {
  std::vector<std::string> owned;
  owned.push_back(program);
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of owned, so owned must not grow or be changed between here
  // and the spawn.
  for (auto& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawnp looks a bare name up on PATH; a name with '/' is used as is.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    // posix_spawnp hands back its error number as the result, so the text comes from rc and not
    // from errno.
    if (error) *error = std::strerror(rc);
    return false;
  }
  return true;
}

bool IsOpenableUrl(const std::string& url) {
  const std::string lower = LowerCase(url);
  return StartsWith(lower, "http://") || StartsWith(lower, "https://") ||
         StartsWith(lower, "mailto:");
}

bool OpenUrl(const std::string& url) {
  return IsOpenableUrl(url) && StartProgram("xdg-open", {url});
}

}  // namespace base
