/*
 * Helpers for classifying field types, making name suffixes and splitting field lists. The only
 * state kept between calls is a random generator for each thread.
 */
#include "engine/engine_utils.h"

#include <random>

#include "engine/field_types.h"
#include "platform/base/datetime.h"
#include "platform/base/strings.h"

namespace engine {

bool IsNumericFieldType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency ||
         t == ftAutoInc || t == ftLargeint;
}

bool IsIndexableFieldType(TFieldType t) {
  // The range relies on the enum's ordinals 1 to 11, so ftAutoInc (14) and ftFixedChar (23) fall
  // outside it.
  return (t >= ftString && t <= ftDateTime) || t == ftWideString || t == ftLargeint;
}

std::string AddRandomSuffix(const std::string& prefix) {
  thread_local std::mt19937 generator(std::random_device{}());
  std::uniform_int_distribution<uint32_t> below(0, 2147483646u);
  const uint32_t sum = below(generator) + base::GetTickCount();  // wraps as unsigned
  // No zero padding: a sum of 1200042 gives the suffix "42".
  return prefix + std::to_string(sum % 100000u);
}

// "a; b,,c;" appends a, b and c and returns 3. A leading separator does append an empty name, and
// names already in the list stay.
int SplitFieldNames(const std::string& text, std::vector<std::string>& list) {
  if (text.empty()) return 0;
  auto is_separator = [](char c) { return c == ',' || c == ';'; };
  int count = 0;
  size_t start = 0;
  bool in_separator = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_separator(text[i])) {
      if (!in_separator) {
        list.push_back(base::Trim(text.substr(start, i - start)));
        ++count;
        in_separator = true;
      }
    } else if (in_separator) {
      in_separator = false;
      start = i;
    }
  }
  if (!in_separator) {
    list.push_back(base::Trim(text.substr(start)));
    ++count;
  }
  return count;
}

}  // namespace engine
