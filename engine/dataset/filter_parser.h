// Filter expressions: a flat list of conditions, connectives and brackets
// in reading order, evaluated over a whole table (one flag per physical
// record) or for one record buffer.
//
// Grammar (keywords ignore letter case and blanks inside them, and need no
// word boundary: "Notes = 1" reads as not, then a condition on "es"):
//   Expression = OrTerm, then only blanks
//   OrTerm     = AndTerm { "or" AndTerm }
//   AndTerm    = Factor { "and" Factor }
//   Factor     = "not" Factor | "(" OrTerm ")" | Condition
//   Condition  = FieldName Operator [Value]   (no value after is [not] null)
//   FieldName  = "[" text "]" | run of A-Z a-z 0-9 _
//   Value      = 'quoted' | "quoted" | true | false | number
// A bracket pair around exactly one condition collapses into that
// condition's entry.
//
// String values allow partial comparison unless foNoPartialCompare: a
// trailing '*' is dropped and '' turns = / <> into is null / is not null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/table_files/int_arrays.h"
#include "platform/data/data_types.h"

namespace engine {

using data::TFilterOptions;
using data::foCaseInsensitive;
using data::foNoPartialCompare;

enum TSearchEntryKind : uint8_t { skCondition, skNot, skAnd, skOr, skOpenBracket, skCloseBracket };

// Indexes into the operator keyword table, tried in this order.
enum TSearchOperator : uint8_t {
  soEqual,
  soNotEqual,
  soLessOrEqual,
  soGreaterOrEqual,
  soLess,
  soGreater,
  soLike,
  soNotLike,
  soIsNull,
  soIsNotNull,
};

struct TSearchOperation {
  uint8_t EntryKind = skCondition;
  int32_t FieldNo = -1;  // -1: the record-id field
  std::string FieldName;
  uint8_t Operation = soEqual;
  bool PartialCompare = false;
  // A record buffer of the table holding the literal at the field's place.
  std::vector<uint8_t> ValueBuffer;
};

// What the parser needs of its dataset.
class TSearchHost {
 public:
  virtual ~TSearchHost() = default;
  // Raises for a name the table lacks; -1 for the record-id field.
  virtual int32_t SearchFieldNo(const std::string& name) = 0;
  // Fills value_buffer; may turn is [not] null into = / <> with a null value.
  virtual void PrepareValueBuffer(int32_t field_no, uint8_t& operation, const std::string& value,
                                  std::vector<uint8_t>& value_buffer) = 0;
  // Sets the flag of every physical record satisfying the condition; bits
  // is cleared and sized to the record count.
  virtual void MarkMatchedRecords(const TSearchOperation& condition, TFilterOptions options,
                                  TBitsArray& bits) = 0;
  virtual bool IsRecordMatches(const TSearchOperation& condition, TFilterOptions options,
                               const uint8_t* record) = 0;
  virtual int32_t SearchRecordCount() = 0;
};

class TSearchParser {
 public:
  explicit TSearchParser(TSearchHost& host) : host_(host) {}

  TFilterOptions Options() const { return options_; }
  void SetOptions(TFilterOptions options) { options_ = options; }
  const std::string& Expression() const { return expression_; }
  // Stores the text, then parses it. A syntax error raises and leaves the
  // list empty (the text stays stored).
  void SetExpression(const std::string& expression);
  // A list built by the caller instead of parsed from text, in the same
  // form (conditions, connectives and brackets in reading order); the
  // stored text becomes empty. Values never pass through text here, so no
  // value can change the condition's shape.
  void SetConditions(std::vector<TSearchOperation> operations);
  const std::vector<TSearchOperation>& Operations() const { return operations_; }
  int32_t OperationCount() const { return static_cast<int32_t>(operations_.size()); }

  // Flag r of the result is set when physical record r satisfies the
  // expression; the array belongs to the parser.
  const TBitsArray& Parse();
  bool Matches(const uint8_t* record);

 private:
  // Parsing.
  bool MatchToken(size_t& pos, const char* token) const;
  void SkipBlanks(size_t& pos) const;
  std::string Rest(size_t pos) const;
  void ParseOrTerm(size_t& pos);
  void ParseAndTerm(size_t& pos);
  void ParseFactor(size_t& pos);
  void ParseCondition(size_t& pos);
  std::string ParseFieldName(size_t& pos);
  std::string ParseValue(size_t& pos, TSearchOperation& op);
  std::string ParseString(size_t& pos);

  // Whole-table evaluation on a stack of flag arrays.
  void EvalOrTerm(size_t& p);
  void EvalAndTerm(size_t& p);
  void EvalFactor(size_t& p);
  TBitsArray& Push();
  TBitsArray& Top() { return bits_stack_[static_cast<size_t>(bits_top_)]; }
  // Per-record evaluation; skip walks an operand without testing it.
  bool MatchOrTerm(size_t& p, bool skip);
  bool MatchAndTerm(size_t& p, bool skip);
  bool MatchFactor(size_t& p, bool skip);

  TSearchHost& host_;
  TFilterOptions options_ = 0;
  std::string expression_;
  std::vector<TSearchOperation> operations_;
  std::vector<TBitsArray> bits_stack_ = std::vector<TBitsArray>(5);
  int32_t bits_top_ = 0;
  int32_t record_count_ = 0;
  const uint8_t* record_ = nullptr;
};

}  // namespace engine
