/*
 * Runs one table of LIKE cases through the 8-bit matcher and, widened, through the 16-bit one,
 * with and without case. The tests that depend on a locale build its collation tables first and
 * put the default ones back at the end, because the tables are shared state that later tests would
 * otherwise inherit.
 */
#include "engine/dataset/like_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/collation.h"

namespace engine {
namespace {

struct Case {
  const char* s;
  const char* pattern;
  bool match;
  bool match_ignoring_case;
};

// In the last row a matcher that retries every split for each '%' would take exponentially long
// before failing, so the row checks running time as well as the result.
const std::vector<Case> kCases = {
    {"abc", "abc%", true, true},
    {"abc", "abc%%", true, true},  // a remainder of only '%' matches nothing left
    {"abc", "ab%%", true, true},
    {"", "%", true, true},
    {"", "", true, true},
    {"", "%%", true, true},
    {"", "_", false, false},
    {"abc", "ab", false, false},
    {"abc", "a_c", true, true},
    {"abbbc", "a%c", true, true},
    {"ac", "a%c", true, true},
    {"ABC", "abc", false, true},
    {"abc", "", false, false},
    {"abcabd", "%ab_", true, true},
    {"abcabc", "%abd", false, false},
    {"a%b", "a%%b", true, true},  // no escape: '%' in S is an ordinary byte
    {"Holiday 2005", "%day%20_5", true, true},
    {"xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaay", "%a%a%a%a%a%a%a%a%a%a%a%b", false, false},
};

TEST(LikeMatch, EightBitPatterns) {
  storage::BuildCollationTables("en_US.UTF-8");
  for (const Case& c : kCases) {
    EXPECT_EQ(MatchLikePattern(c.s, c.pattern, false), c.match) << c.s << " LIKE " << c.pattern;
    EXPECT_EQ(MatchLikePattern(c.s, c.pattern, true), c.match_ignoring_case)
        << c.s << " LIKE " << c.pattern << " ignoring case";
  }
  // Reached even after a mismatch, since the checks above are EXPECTs, which do not leave the
  // test.
  storage::BuildCollationTables();
}

TEST(LikeMatch, SixteenBitPatternsFollowTheSameRules) {
  for (const Case& c : kCases) {
    const std::string s = c.s;
    const std::string p = c.pattern;
    // Widening byte by byte is right only because the case table is pure ASCII.
    const std::u16string ws(s.begin(), s.end());
    const std::u16string wp(p.begin(), p.end());
    EXPECT_EQ(MatchLikePatternW(ws.c_str(), wp.c_str(), false), c.match) << c.s;
    EXPECT_EQ(MatchLikePatternW(ws.c_str(), wp.c_str(), true), c.match_ignoring_case) << c.s;
  }
  EXPECT_TRUE(MatchLikePatternW(u"\u00E9T\u00C9", u"\u00C9t\u00E9", true));
  EXPECT_TRUE(MatchLikePatternW(u"\u0436\u0443\u043A", u"\u0416%", true));
  EXPECT_FALSE(MatchLikePatternW(u"\u0436\u0443\u043A", u"\u0416%", false));
}

TEST(LikeMatch, TurkishCaseRulesApply) {
  storage::BuildCollationTables("tr_TR.UTF-8");
  EXPECT_TRUE(MatchLikePattern("\xDDstanbul", "istanbul", true));   // Latin-5 dotted capital I
  EXPECT_FALSE(MatchLikePattern("Istanbul", "istanbul", true));
  EXPECT_TRUE(MatchLikePatternW(u"\u0130stanbul", u"istanbul", true));
  storage::BuildCollationTables();
}

}  // namespace
}  // namespace engine
