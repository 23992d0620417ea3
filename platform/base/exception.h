// The root of every exception class of the system, and the run-time errors
// (conversion, stream, file, memory) the rest of the system relies on.
#pragma once

#include <exception>
#include <string>

namespace base {

// Carries an English message, as every failure of the system does.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }

 private:
  std::string message_;
};

// A text that does not convert to the requested type.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A request for more memory or a larger object than the program allows.
class EOutOfResources : public Exception {
 public:
  EOutOfResources() : Exception("Out of resources") {}
  using Exception::Exception;
};

// Stream failures: "Stream read error" / "Stream write error".
class EReadError : public Exception {
 public:
  EReadError() : Exception("Stream read error") {}
  using Exception::Exception;
};
class EWriteError : public Exception {
 public:
  EWriteError() : Exception("Stream write error") {}
  using Exception::Exception;
};

// A file that cannot be opened or created.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// Raises Exception with the message as it stands.
[[noreturn]] void Fail(const std::string& message);

// "Error in Class.Method - detail"
std::string ErrorText(const std::string& class_name, const std::string& method,
                      const std::string& detail);

// Raises Exception with ErrorText(...).
[[noreturn]] void RaiseError(const std::string& class_name,
                             const std::string& method,
                             const std::string& detail);

}  // namespace base
