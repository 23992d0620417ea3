#include "storage/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace storage {
namespace {

int Sign(int32_t v) { return (v > 0) - (v < 0); }

class Collation : public ::testing::Test {
 protected:
  void TearDown() override { BuildCollationTables(); }
};

TEST_F(Collation, EveryTableIsAStrictTotalOrderWithTheTerminatorFirst) {
  for (const char* locale : {"en_US.UTF-8", "tr_TR.UTF-8"}) {
    BuildCollationTables(locale);
    std::set<int> ranks;
    for (int b = 0; b < 256; ++b) ranks.insert(CollateRank(static_cast<uint8_t>(b)));
    EXPECT_EQ(ranks.size(), 256u) << locale;
    EXPECT_EQ(CollateRank(0), 0) << locale;
  }
}

TEST_F(Collation, LocaleSelectsTheTurkishTables) {
  BuildCollationTables("tr_TR.ISO-8859-9");
  EXPECT_TRUE(CollationIsTurkish());
  BuildCollationTables("C");
  EXPECT_FALSE(CollationIsTurkish());
}

struct Case {
  const char* s1;
  const char* s2;
  int str;   // sign of CollateCompareStr
  int text;  // sign of CollateCompareText
};

TEST_F(Collation, DefaultOrder) {
  BuildCollationTables("en_US.UTF-8");
  const std::vector<Case> cases = {
      {"", "", 0, 0},           {"", "a", -1, -1},        {"a", "A", -1, 0},
      {"A", "b", -1, -1},       {"abc", "ABC", -1, 0},    {"ab", "abc", -1, -1},
      {"9", "a", -1, -1},       {"a b", "ab", -1, -1},    {"Holiday 2005", "holiday", 1, 1},
      {"A B", "A", 1, 1},       {"\xC3\xA9", "z", 1, 1},  {"\xC3\xA9", "\xC3\xA8", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CollateCompareStr(c.s1, c.s2)), c.str) << c.s1 << " / " << c.s2;
    EXPECT_EQ(Sign(CollateCompareText(c.s1, c.s2)), c.text) << c.s1 << " / " << c.s2;
    EXPECT_EQ(Sign(CollateCompareStr(c.s2, c.s1)), -c.str);
  }
}

// Latin-5 bytes: 0x69 i, 0xDD dotted capital I, 0xFD dotless i, 0x49 I.
TEST_F(Collation, TurkishOrderAndCase) {
  BuildCollationTables("tr_TR.UTF-8");
  const std::vector<Case> cases = {
      {"i", "\xDD", -1, 0},     {"\xFD", "I", -1, 0},     {"i", "I", 1, 1},
      {"a", "A", -1, 0},        {"\xE7", "\xC7", -1, 0},  {"c", "\xE7", -1, -1},
      {"h", "\xFD", -1, -1},    {" ", "\x01", -1, -1},    {"", " ", -1, -1},
      // The space is itself in upper case: "A B" is not "A".
      {"A B", "A", 1, 1},       {"Holiday 2005", "holiday", 1, 1}, {"AB", "A", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CollateCompareStr(c.s1, c.s2)), c.str) << c.s1 << " / " << c.s2;
    EXPECT_EQ(Sign(CollateCompareText(c.s1, c.s2)), c.text) << c.s1 << " / " << c.s2;
  }
}

// The bounded forms stop at the terminators: bytes after them never count,
// and a short buffer is never read past its end.
TEST_F(Collation, BoundedFormsStopAtTerminators) {
  BuildCollationTables("en_US.UTF-8");
  const char a[] = {'a', 'b', '\0', 'x'};
  const char b[] = {'a', 'b', '\0', 'y'};
  EXPECT_EQ(CollateCompareStrLen(a, b, 4), 0);
  EXPECT_EQ(CollateCompareTextLen(a, b, 4), 0);
  EXPECT_EQ(CollateCompareStrLen("abc", "abd", 2), 0);
  EXPECT_LT(CollateCompareStrLen("abc", "abd", 3), 0);
  EXPECT_EQ(CollateCompareTextLen("ABc", "abd", 2), 0);
  EXPECT_LT(CollateCompareStrLen("ab", "abc", 10), 0);
  EXPECT_EQ(CollateCompareStrLen("x", "y", 0), 0);
  // Heap buffers of exact size: ASan reports any read past them.
  std::vector<char> s1 = {'a', '\0'};
  std::vector<char> s2 = {'a', 'b', 'c', '\0'};
  EXPECT_LT(CollateCompareTextLen(s1.data(), s2.data(), 1000), 0);
}

TEST_F(Collation, SortingByTheOrderIsStableAcrossCalls) {
  BuildCollationTables("en_US.UTF-8");
  std::vector<std::string> names = {"b", "A", "a", "B", "10", "1", "_x", "ab", "Ab"};
  std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
    return CollateCompareStr(x.c_str(), y.c_str()) < 0;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"_x", "1", "10", "a", "ab", "A", "Ab", "b", "B"}));
}

// A sort compares folded keys bytewise in place of the case-insensitive
// walk: both must order every pair alike, in either table, also for bytes
// past a terminator and for texts one is a prefix of the other.
TEST_F(Collation, TextKeysOrderAsTheCaseInsensitiveCompare) {
  std::vector<std::string> texts = {"", "a", "A", "ab", "AB", "a b", "A B", "b", "_x", "10", "1",
                                    "Holiday 2005", "holiday", "\xC3\xA9", "\xC3\x89", "z",
                                    "i", "I", "\xDD", "\xFD", "\xE7", "\xC7", std::string("ab\0x", 4),
                                    std::string("ab\0y", 4), "\x01", "\xFF", " "};
  uint32_t seed = 7;
  for (int n = 0; n < 200; ++n) {
    std::string t;
    for (int k = static_cast<int>(seed % 6); k > 0; --k) {
      seed = seed * 1103515245u + 12345u;
      t.push_back(static_cast<char>(1 + (seed >> 16) % 255));
    }
    seed = seed * 1103515245u + 12345u;
    texts.push_back(t);
  }
  for (const char* locale : {"en_US.UTF-8", "tr_TR.UTF-8"}) {
    BuildCollationTables(locale);
    for (const std::string& a : texts) {
      const std::string ka = CollateTextKey(a);
      EXPECT_EQ(ka.find('\0'), std::string::npos);
      for (const std::string& b : texts)
        ASSERT_EQ(Sign(ka.compare(CollateTextKey(b))), Sign(CollateCompareText(a.c_str(), b.c_str())))
            << locale << ": " << a << " / " << b;
    }
  }
}

}  // namespace
}  // namespace storage
