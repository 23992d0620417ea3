// The engine's coded exception. Its text is
//   ["<component name>: "] <message> " - Native error: " <code in 5 digits>
// with the message taken from the engine's message list (formatted with the
// arguments for the Fmt form) and the code zero-padded to five digits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/exception.h"

namespace engine {

class ETblException : public base::Exception {
 public:
  // component_name: the raising component's Name, empty for none.
  ETblException(int32_t error_code, const std::string& component_name = "");
  // Every %s / %d placeholder takes the next argument as text.
  static ETblException CreateFmt(int32_t error_code, const std::vector<std::string>& args,
                                 const std::string& component_name = "");

  int32_t MessageIndex() const { return message_index_; }
  int32_t NativeError() const { return native_error_; }

 private:
  ETblException(int32_t error_code, const std::vector<std::string>* args,
                const std::string& component_name);

  int32_t message_index_ = 0;
  int32_t native_error_ = 0;
};

// Substitutes the arguments for the %s and %d placeholders in order; "%%"
// stands for one '%'.
std::string FormatMessage(const std::string& templ, const std::vector<std::string>& args);

}  // namespace engine
