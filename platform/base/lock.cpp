/*
 * Fills buffers from the kernel's random source, asking again until every byte has arrived, since
 * one call may deliver fewer.
 */
#include "platform/base/lock.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/base/exception.h"

namespace base {

void RandomBytes(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const ssize_t n = getrandom(out, count, 0);
    // A signal arrived before any byte did; nothing is lost by repeating.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Exception("Error in RandomBytes - no random source");
    out += n;
    count -= static_cast<size_t>(n);
  }
}

uint32_t RandomUInt32() {
  uint32_t value;
  RandomBytes(&value, sizeof value);
  return value;
}

}  // namespace base
