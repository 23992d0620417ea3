// The physical memory free for new allocations, in bytes: MemAvailable of
// /proc/meminfo, or the free pages where that is not readable.
#pragma once

#include <cstdint>

namespace base {

uint64_t AvailablePhysicalMemory();

}  // namespace base
