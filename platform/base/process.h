// Starting programs: always with an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace base {

// Starts `program` with the arguments (argv[0] is the program itself) and
// does not wait. False when it could not be started; `error` then says why.
bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  std::string* error = nullptr);

// Opens an http, https or mailto address with the desktop's handler
// (xdg-open). Any other scheme is refused: False, nothing started.
bool IsOpenableUrl(const std::string& url);
bool OpenUrl(const std::string& url);

}  // namespace base
