#include "storage/container/container_signature.h"

namespace storage {

namespace {

// Read through volatile, the bytes are unknown to the compiler: neither the
// upper-case text nor its pieces can be built at compile time.
volatile const char kPartLower[kSignatureSize] = {'s', 'o', 'l', 'o', 'p', 'a', 'r', 't'};
volatile const char kContainerLower[kSignatureSize] = {'s', 'o', 'l', 'o', 'c', 'n', 't', 'r'};

std::string UpperCased(const volatile char* lower) {
  std::string text(kSignatureSize, '\0');
  for (int32_t i = 0; i < kSignatureSize; ++i) text[size_t(i)] = char(lower[i] - 'a' + 'A');
  return text;
}

}  // namespace

const std::string& PartSignature() {
  static const std::string text = UpperCased(kPartLower);
  return text;
}

const std::string& ContainerSignature() {
  static const std::string text = UpperCased(kContainerLower);
  return text;
}

}  // namespace storage
