/*
 * Builds an exception's whole text before its base class is constructed: BuildText looks up the
 * message, fills in the arguments, then adds the component prefix and the code. The public
 * constructor and CreateFmt both end in the private constructor, where a null argument list means
 * the message is used unformatted.
 */
#include "engine/tbl_exception.h"

#include <cstdio>

#include "engine/engine_messages.h"

namespace engine {

namespace {

std::string FiveDigits(int32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d", code);
  std::string s = buf;
  // "%5d" pads with spaces, so 42 arrives as three spaces and "42" and leaves as "00042"; longer
  // codes keep all their digits.
  for (char& c : s)
    if (c == ' ') c = '0';
  return s;
}

std::string BuildText(int32_t code, const std::vector<std::string>* args,
                      const std::string& component_name) {
  std::string text = EngineMessage(MessageIndexOf(code));
  if (args != nullptr) text = FormatMessage(text, *args);
  if (!component_name.empty()) text = component_name + ": " + text;
  return text + " - Native error: " + FiveDigits(code);
}

}  // namespace

// Works in one pass, so a '%' inside an argument is not expanded again. With the single argument
// "a", "%s-%d" gives "a-": a placeholder without an argument vanishes, while a '%' before another
// character is copied as it stands.
std::string FormatMessage(const std::string& templ, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < templ.size(); ++i) {
    if (templ[i] == '%' && i + 1 < templ.size()) {
      const char k = templ[i + 1];
      if (k == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (k == 's' || k == 'd') {
        if (next < args.size()) out += args[next++];
        ++i;
        continue;
      }
    }
    out += templ[i];
  }
  return out;
}

ETblException::ETblException(int32_t error_code, const std::vector<std::string>* args,
                             const std::string& component_name)
    : base::Exception(BuildText(error_code, args, component_name)),
      message_index_(MessageIndexOf(error_code)),
      native_error_(error_code) {}

ETblException::ETblException(int32_t error_code, const std::string& component_name)
    : ETblException(error_code, nullptr, component_name) {}

ETblException ETblException::CreateFmt(int32_t error_code, const std::vector<std::string>& args,
                                       const std::string& component_name) {
  return ETblException(error_code, &args, component_name);
}

}  // namespace engine
