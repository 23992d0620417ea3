// LIKE matching of the engine's filters: '%' stands for any run of
// characters (also none), '_' for exactly one; there is no escape character.
// A pattern remainder made only of '%' matches whatever is left, also
// nothing. Characters compare as in collation.h (8-bit) or by a built-in
// simple case folding (16-bit).
#pragma once

namespace engine {

bool MatchLikePattern(const char* s, const char* pattern, bool ignore_case);
bool MatchLikePatternW(const char16_t* s, const char16_t* pattern, bool ignore_case);

}  // namespace engine
