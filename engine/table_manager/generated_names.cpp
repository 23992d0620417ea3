/*
 * Makes up names by appending a decimal number below 100000, taken from a per-thread random
 * generator plus the tick count, to a prefix.
 */
#include "engine/table_manager/generated_names.h"

#include <random>

#include "platform/base/datetime.h"

namespace engine {

std::string AddRandomSuffix(const std::string& prefix) {
  thread_local std::mt19937 generator(std::random_device{}());
  std::uniform_int_distribution<uint32_t> below(0, 2147483646u);
  const uint32_t sum = below(generator) + base::GetTickCount();  // wraps as unsigned
  return prefix + std::to_string(sum % 100000u);
}

}  // namespace engine
