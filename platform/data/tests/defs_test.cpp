/*
 * Runs SplitNames over a table of separator and blank combinations, through both the form that
 * appends to a caller's list and the form that returns a new one.
 */
#include "platform/data/defs.h"

#include <gtest/gtest.h>

namespace data {
namespace {

TEST(SplitNames, SeparatorRunsAndBlanks) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"A,B", {"A", "B"}},          {"A;B", {"A", "B"}},          {"A , B", {"A", "B"}},
      {"A,;B", {"A", "B"}},         {"A, ;B", {"A", "", "B"}},    {"A,B,", {"A", "B"}},
      {",A", {"", "A"}},            {"  Name ", {"Name"}},        {"", {}},
  };
  for (const Case& c : cases) {
    // The entry already in the list must survive, and the returned count covers the new names
    // alone: "A,B" gives 2 while the list ends up with 3.
    std::vector<std::string> list{"kept"};
    EXPECT_EQ(SplitNames(c.text, list), static_cast<int>(c.names.size())) << c.text;
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(list, expected) << c.text;
    EXPECT_EQ(SplitNames(c.text), c.names) << c.text;
  }
}

}  // namespace
}  // namespace data
