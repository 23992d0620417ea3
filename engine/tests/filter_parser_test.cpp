// The filter expression grammar, its messages and its two evaluations,
// against a host with integer fields A, B, C, es and the text fields Name
// and Flag (value buffers hold the literal text).
#include "engine/dataset/filter_parser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace {

using engine::TSearchOperation;
using engine::TSearchParser;

// Stands in for the table behind the parser: it resolves field names, turns values into buffers
// and answers single conditions. Only fields 0 to 2 have data in records; the other names serve
// tests that parse without evaluating.
class FakeHost : public engine::TSearchHost {
 public:
  std::vector<std::array<int, 3>> records;  // A, B, C per physical record
  int mark_calls = 0;

  int32_t SearchFieldNo(const std::string& name) override {
    const char* names[] = {"A", "B", "C", "es", "Name", "Flag", "My Field"};
    // The position in the list becomes the field number, and case is ignored. An unknown name
    // raises, and the parser is expected to let that message through unchanged.
    for (int32_t i = 0; i < 7; ++i)
      if (base::SameText(name, names[i])) return i;
    throw base::Exception("Error in TSoloDataManager.InternalGetFieldNo - field \"" + name + "\" not found!");
  }
  // Leaves the operation it is handed alone, so the operators the tests see are the parser's own
  // choice.
  void PrepareValueBuffer(int32_t, uint8_t&, const std::string& value, std::vector<uint8_t>& buffer) override {
    buffer.assign(value.begin(), value.end());
  }
  void MarkMatchedRecords(const TSearchOperation& c, engine::TFilterOptions o, engine::TBitsArray& bits) override {
    ++mark_calls;
    // Asks the same question as the one-record path, so a difference between the two evaluations
    // can only come from how the parser combines conditions. Bits are set here but not cleared.
    for (int32_t r = 0; r < static_cast<int32_t>(records.size()); ++r)
      if (IsRecordMatches(c, o, Record(r))) bits.SetBit(r, true);
  }
  bool IsRecordMatches(const TSearchOperation& c, engine::TFilterOptions, const uint8_t* record) override {
    int values[3];
    std::memcpy(values, record, sizeof values);
    // The field number must be 0, 1 or 2 and the buffer must hold a number, or std::stoi throws.
    const int v = values[c.FieldNo], k = std::stoi(std::string(c.ValueBuffer.begin(), c.ValueBuffer.end()));
    switch (c.Operation) {
      case engine::soEqual: return v == k;
      case engine::soNotEqual: return v != k;
      case engine::soLess: return v < k;
      case engine::soGreater: return v > k;
      default: return false;
    }
  }
  int32_t SearchRecordCount() override { return static_cast<int32_t>(records.size()); }
  // Points into the records vector, so adding a row can invalidate it.
  const uint8_t* Record(int32_t r) const { return reinterpret_cast<const uint8_t*>(records[r].data()); }
};

// c condition, ! not, & and, | or, ( ), blank-separated.
std::string Shape(const TSearchParser& p) {
  // Indexed by EntryKind, so the signs must follow the order of its values.
  static const char* const kinds[] = {"c", "!", "&", "|", "(", ")"};
  std::string out;
  for (const TSearchOperation& op : p.Operations()) {
    if (!out.empty()) out += ' ';
    out += kinds[op.EntryKind];
  }
  return out;
}

std::string MessageOf(TSearchParser& p, const std::string& text) {
  try {
    p.SetExpression(text);
  } catch (const base::Exception& e) {
    return e.what();
  }
  // Differs from every parser message, so a case that wrongly succeeds shows up in the comparison.
  return "<no error>";
}

// The list keeps the written order and groups nothing by precedence. Brackets around a single
// plain condition vanish, while those around a "not" stay: "((A = 1))" gives "c", but "(not [A] =
// 1)" gives "( ! c )".
TEST(FilterParser, ExpressionsBecomeFlatListsInReadingOrder) {
  const struct {
    const char* text;
    const char* shape;
  } cases[] = {
      {"[A] = 1 and not ([B] = 2 or [C] = 3)", "c & ! ( c | c )"},
      {"( [A] = 1 )", "c"},
      {"((A = 1))", "c"},
      {"(not [A] = 1)", "( ! c )"},
      {"((not a=1))", "( ( ! c ) )"},
      {"[A]=1AND[B]=2", "c & c"},
      {"Notes = 1", "! c"},
      {"[A] = 1 or [B] = 2 and [C] = 3", "c | c & c"},
      {"[A] = 1   ", "c"},
      {"", ""},
      {"    ", ""},
  };
  FakeHost host;
  TSearchParser p(host);
  // One parser serves all cases, so each SetExpression has to replace the list left by the one
  // before.
  for (const auto& c : cases) {
    p.SetExpression(c.text);
    EXPECT_EQ(Shape(p), c.shape) << c.text;
    EXPECT_EQ(p.Expression(), c.text);
  }
}

// By default a quoted value compares partially and loses a trailing star, and comparing with ''
// turns into a null test: = becomes IS NULL, <> becomes IS NOT NULL. foNoPartialCompare switches
// this off, so 'ab*' keeps its star and '' stays an ordinary empty value. Doubled quotes shrink to
// one, and true and false are lower-cased.
TEST(FilterParser, ConditionsReadNamesOperatorsAndValues) {
  const struct {
    const char* text;
    engine::TFilterOptions options;
    const char* name;
    uint8_t op;
    const char* value;
    bool partial;
  } cases[] = {
      {"Notes = 1", 0, "es", engine::soEqual, "1", false},  // "not" needs no word boundary
      {"[ My Field ] <> -1.5", 0, "My Field", engine::soNotEqual, "-1.5", false},
      {"[A] < = 3", 0, "A", engine::soLessOrEqual, "3", false},
      {"[A] is not null", 0, "A", engine::soIsNotNull, "", false},
      {"[A]  IS   NOT NULL", 0, "A", engine::soIsNotNull, "", false},
      {"[A] IS NULL", 0, "A", engine::soIsNull, "", false},
      {"[Name] notlike 'x%'", 0, "Name", engine::soNotLike, "x%", true},
      {"[Name] not   like 'x%'", 0, "Name", engine::soNotLike, "x%", true},
      {"[Name] LIKE 'x%'", 0, "Name", engine::soLike, "x%", true},
      {"[Name] = 'O''Brien'", 0, "Name", engine::soEqual, "O'Brien", true},
      {"[Name] = \"O\"\"Brien\"", 0, "Name", engine::soEqual, "O\"Brien", true},
      {"[Name] = 'ab*'", 0, "Name", engine::soEqual, "ab", true},
      {"[Name] = 'ab*'", engine::foNoPartialCompare, "Name", engine::soEqual, "ab*", false},
      {"[Name] = ''", 0, "Name", engine::soIsNull, "", true},
      {"[Name] <> ''", 0, "Name", engine::soIsNotNull, "", true},
      {"[Name] = ''", engine::foNoPartialCompare, "Name", engine::soEqual, "", false},
      {"[Flag] = TRUE", 0, "Flag", engine::soEqual, "true", false},
      {"[Flag] >= False", 0, "Flag", engine::soGreaterOrEqual, "false", false},
  };
  FakeHost host;
  TSearchParser p(host);
  for (const auto& c : cases) {
    // Set before the expression, because the options shape the value and operator while the text
    // is read.
    p.SetOptions(c.options);
    p.SetExpression(c.text);
    ASSERT_GE(p.OperationCount(), 1) << c.text;
    // The condition is the last entry; in "Notes = 1" a "not" comes before it.
    const TSearchOperation& op = p.Operations().back();
    EXPECT_EQ(op.FieldName, c.name) << c.text;
    EXPECT_EQ(op.Operation, c.op) << c.text;
    EXPECT_EQ(std::string(op.ValueBuffer.begin(), op.ValueBuffer.end()), c.value) << c.text;
    EXPECT_EQ(op.PartialCompare, c.partial) << c.text;
  }
}

// Messages are compared to the letter, including the blank that leads the unread rest and the
// double blank before some "found".
TEST(FilterParser, SyntaxErrorsQuoteTheUnreadRestAndLeaveTheListEmpty) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[A] = 1 x", "End of line expected, but \" x\" found"},
      {"([A] = 1", "Closing bracket \")\" expected, but \"\" found"},
      {"[A = 1", "Closing square bracket \"]\" expected, but not found in \"A = 1\""},
      {"[  ] = 1", "Invalid field name \"  \""},
      {"[A] 5", "Operator expected, but \" 5\"  found"},
      {"[A] =", "Number expected, but \"\"  found"},
      {"[Name] = 'abc", "Unterminated string abc'abc"},
      {"[Flag] = tru", "Unexpected meet of \"tru\"  found"},
      {"[Zzz] = 1", "Error in TSoloDataManager.InternalGetFieldNo - field \"Zzz\" not found!"},
      {"= 1", "Error in TSoloDataManager.InternalGetFieldNo - field \"\" not found!"},
  };
  FakeHost host;
  TSearchParser p(host);
  for (const auto& c : cases) {
    // A valid expression goes first, so the zero count below proves that the failure emptied the
    // list. The failed text itself is still kept as the expression.
    p.SetExpression("[A] = 1");
    EXPECT_EQ(MessageOf(p, c.text), c.message) << c.text;
    EXPECT_EQ(p.Expression(), c.text);
    EXPECT_EQ(p.OperationCount(), 0) << c.text;
  }
}

// Blank text is accepted by SetExpression and raises only when evaluated.
TEST(FilterParser, EvaluatingNoEntriesRaises) {
  FakeHost host;
  TSearchParser p(host);
  p.SetExpression("  ");
  try {
    p.Parse();
    FAIL();
  } catch (const base::Exception& e) {
    EXPECT_STREQ(e.what(), "TSearchParser.Parse - Expression is blank.");
  }
  (void)MessageOf(p, "[A] = ");
  // A failed SetExpression leaves nothing to evaluate either, so both ways raise. The host has no
  // records here, so Matches receives a null pointer and must raise without reading it.
  EXPECT_THROW(p.Parse(), base::Exception);
  EXPECT_THROW(p.Matches(host.records.empty() ? nullptr : host.Record(0)), base::Exception);
}

// The whole-table flags and the one-record answers agree, with not
// binding tighter than and, and tighter than or.
TEST(FilterParser, WholeTableAndOneRecordEvaluationsAgree) {
  FakeHost host;
  // All 64 combinations of 0 to 3 in A, B and C, so a wrong grouping has a record that exposes it.
  // For the first case, 1, 0, 0 must match; reading the "or" before the "and" would reject it.
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      for (int c = 0; c < 4; ++c) host.records.push_back({a, b, c});
  const struct {
    const char* text;
    // The expected answer is written as a C++ expression with the intended grouping spelled out.
    bool (*expected)(int a, int b, int c);
  } cases[] = {
      {"[A] = 1 or [B] = 2 and [C] = 3", [](int a, int b, int c) { return a == 1 || (b == 2 && c == 3); }},
      {"not [A] = 1 and [B] = 2", [](int a, int b, int) { return a != 1 && b == 2; }},
      {"([A] = 1 or [B] = 2) and [C] = 3", [](int a, int b, int c) { return (a == 1 || b == 2) && c == 3; }},
      {"not ([A] > 1 or not [B] < 2) and not not [C] <> 0",
       [](int a, int b, int c) { return !(a > 1 || !(b < 2)) && c != 0; }},
      {"[A]=1 or ([B]=1 or ([C]=1 or ([A]=2 or ([B]=2 or ([C]=2 or [A]=3 and [B]=3))))) and [C]<>3",
       [](int a, int b, int c) {
         // The final "and" takes in the whole bracket but not the leading [A]=1, so a record with
         // A = 1 and C = 3 still matches.
         return a == 1 || ((b == 1 || c == 1 || a == 2 || b == 2 || c == 2 || (a == 3 && b == 3)) && c != 3);
       }},
  };
  TSearchParser p(host);
  for (const auto& k : cases) {
    p.SetExpression(k.text);
    const engine::TBitsArray& bits = p.Parse();
    // One flag per record, indexed by physical record number.
    ASSERT_EQ(bits.Count(), static_cast<int32_t>(host.records.size()));
    for (int32_t r = 0; r < bits.Count(); ++r) {
      const auto& v = host.records[r];
      const bool want = k.expected(v[0], v[1], v[2]);
      EXPECT_EQ(bits.GetBit(r), want) << k.text << " record " << r;
      EXPECT_EQ(p.Matches(host.Record(r)), want) << k.text << " record " << r;
    }
  }
  // The table may grow between evaluations.
  host.records.push_back({1, 0, 0});
  p.SetExpression("[A] = 1");
  EXPECT_EQ(p.Parse().Count(), static_cast<int32_t>(host.records.size()));
  // The added row is the 65th, at index 64, and has A = 1, so its flag must be set.
  EXPECT_TRUE(p.Parse().GetBit(static_cast<int32_t>(host.records.size()) - 1));
}

}  // namespace
