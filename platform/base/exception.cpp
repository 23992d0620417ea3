/*
 * Composes error texts and throws them as plain Exception, so a handler for a derived class such
 * as EConvertError does not catch what these functions throw.
 */
#include "platform/base/exception.h"

namespace base {

std::string ErrorText(const std::string& class_name, const std::string& method,
                      const std::string& detail) {
  return "Error in " + class_name + "." + method + " - " + detail;
}

void Fail(const std::string& message) { throw Exception(message); }

void RaiseError(const std::string& class_name, const std::string& method,
                const std::string& detail) {
  throw Exception(ErrorText(class_name, method, detail));
}

}  // namespace base
