/*
 * Estimates usable memory in bytes from /proc/meminfo, falls back to sysconf's free pages, and
 * gives 0 when neither answers.
 */
#include "platform/base/memory.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace base {

uint64_t AvailablePhysicalMemory() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  std::string unit;
  while (in >> key >> kib) {
    // Drops the unit so the next key starts on a new line.
    std::getline(in, unit);
    if (key == "MemAvailable:") return kib * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  return pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * page_size : 0;
}

}  // namespace base
