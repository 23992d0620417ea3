// Names a table manager makes up: the hidden record-id field of a table
// created without an AutoInc field ("id" + suffix) and temporary indexes
// ("$_IDX_" + suffix).
#pragma once

#include <string>

namespace engine {

// Prefix followed by (random + tick count) % 100000 in decimal: 1 to 5
// digits. Two calls within one tick may give the same suffix.
std::string AddRandomSuffix(const std::string& prefix);

}  // namespace engine
