// Small routines several parts of the engine share.
#pragma once

#include <string>
#include <vector>

namespace engine {

// Prefix followed by (random + tick count) mod 100000 in decimal: 1 to 5
// digits. Two calls within one tick may give the same suffix.
std::string AddRandomSuffix(const std::string& prefix);

// Appends the trimmed names of a list separated by ',' and ';' (a run of
// separators counts as one) to list; answers how many were appended.
int SplitFieldNames(const std::string& text, std::vector<std::string>& list);

}  // namespace engine
