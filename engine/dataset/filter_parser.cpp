/*
 * Turns filter text into a flat list of entries and evaluates that list, either for the whole
 * table with flag arrays or for one record with plain booleans. Parsing and both evaluations
 * descend through the same three levels, or, and, factor, so precedence lives in that descent and
 * the list holds just the reading order. Field lookup, value conversion and the comparisons
 * themselves are left to the host. Options must be set before the text, because parsing a quoted
 * value already depends on them. Evaluating an empty list raises, so callers need to know that
 * there are entries first.
 */
#include "engine/dataset/filter_parser.h"

#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

// Matched in this order, so "<=" is tried before "<" and "not like" after
// "like"; indexes are TSearchOperator values.
const char* const kOperators[] = {"=", "<>", "<=", ">=", "<", ">", "like", "not like", "is null", "is not null"};

// A bare field name ends at the first character outside this set; a name with blanks or other
// characters has to be written in square brackets.
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Only gathers a run of characters: "1-2" is taken as one value, and its form is not checked here.
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-'; }

}  // namespace

// --- parsing ---

void TSearchParser::SetExpression(const std::string& expression) {
  operations_.clear();
  expression_ = expression;
  // Blank text is no error: it leaves the list empty, which means no condition.
  if (expression.find_first_not_of(' ') == std::string::npos)
    return;
  try {
    size_t pos = 0;
    ParseOrTerm(pos);
    // Kept from before the blanks are skipped, so the message quotes the leftover text with its
    // leading blanks.
    const size_t end = pos;
    SkipBlanks(pos);
    if (pos < expression_.size())
      throw base::Exception("End of line expected, but " + base::Quoted(Rest(end)) + " found");
  } catch (...) {
    // Entries parsed before the error would otherwise remain and could be evaluated as a shorter
    // condition.
    operations_.clear();
    throw;
  }
}

void TSearchParser::SetConditions(std::vector<TSearchOperation> operations) {
  expression_.clear();
  operations_ = std::move(operations);
}

// Blanks (spaces only) inside the text and inside the token are ignored;
// letters compare lowered. On success pos is just behind the last matched
// character.
bool TSearchParser::MatchToken(size_t& pos, const char* token) const {
  const std::string& text = expression_;
  // Works on a copy of pos, so a failed match leaves pos alone and the caller can try the next
  // token from the same place. "not like" matches "NOTLIKE" as well as "not  like".
  size_t i = pos, j = 0;
  for (;;) {
    while (i < text.size() && text[i] == ' ') ++i;
    while (token[j] == ' ') ++j;
    if (token[j] == 0) break;
    if (i >= text.size()) return false;
    if (base::LowerCaseChar(text[i]) != base::LowerCaseChar(token[j])) return false;
    ++i;
    ++j;
    // Leaves before the loop skips blanks again; otherwise pos would end behind the blanks that
    // follow the token.
    if (token[j] == 0) break;
  }
  pos = i;
  return true;
}

void TSearchParser::SkipBlanks(size_t& pos) const {
  while (pos < expression_.size() && expression_[pos] == ' ') ++pos;
}

std::string TSearchParser::Rest(size_t pos) const {
  return pos < expression_.size() ? expression_.substr(pos) : std::string();
}

// Connectives are stored between their operands. "a = 1 or b = 2 and c = 3" becomes condition, or,
// condition, and, condition, with the last three entries coming from one ParseAndTerm call, so
// "and" binds tighter.
void TSearchParser::ParseOrTerm(size_t& pos) {
  ParseAndTerm(pos);
  while (MatchToken(pos, "or")) {
    operations_.push_back({});
    operations_.back().EntryKind = skOr;
    ParseAndTerm(pos);
  }
}

void TSearchParser::ParseAndTerm(size_t& pos) {
  ParseFactor(pos);
  while (MatchToken(pos, "and")) {
    operations_.push_back({});
    operations_.back().EntryKind = skAnd;
    ParseFactor(pos);
  }
}

// "not" is stored ahead of its operand and covers one factor: in "not a = 1 and b = 2" only the
// first condition is negated.
void TSearchParser::ParseFactor(size_t& pos) {
  if (MatchToken(pos, "not")) {
    operations_.push_back({});
    operations_.back().EntryKind = skNot;
    ParseFactor(pos);
    return;
  }
  if (!MatchToken(pos, "(")) {
    ParseCondition(pos);
    return;
  }
  const size_t open = operations_.size();
  operations_.push_back({});
  operations_.back().EntryKind = skOpenBracket;
  ParseOrTerm(pos);
  if (!MatchToken(pos, ")"))
    throw base::Exception("Closing bracket " + base::Quoted(")") + " expected, but " +
                          base::Quoted(Rest(pos)) + " found");
  // For "(a = 1)" with open at 0 the list has two entries, and the condition moves from 1 to 0.
  // "((a = 1))" collapses from the inside out, while "(not a = 1)" has three entries and keeps its
  // brackets.
  if (operations_.size() == open + 2 && operations_.back().EntryKind == skCondition) {
    // One condition in brackets stands for itself.
    operations_[open] = std::move(operations_.back());
    operations_.pop_back();
  } else {
    operations_.push_back({});
    operations_.back().EntryKind = skCloseBracket;
  }
}

void TSearchParser::ParseCondition(size_t& pos) {
  TSearchOperation op;
  op.FieldName = ParseFieldName(pos);
  // ParseFieldName can return an empty bare name; it is this lookup that raises for a name the
  // table lacks.
  op.FieldNo = host_.SearchFieldNo(op.FieldName);
  bool found = false;
  // The loop index is stored as the operator, so kOperators, TSearchOperator and the bound of 10
  // must change together.
  for (uint8_t k = 0; k < 10 && !found; ++k) {
    if (MatchToken(pos, kOperators[k])) {
      op.Operation = k;
      found = true;
    }
  }
  if (!found)
    throw base::Exception("Operator expected, but " + base::Quoted(Rest(pos)) + "  found");
  std::string value;
  if (op.Operation != soIsNull && op.Operation != soIsNotNull) value = ParseValue(pos, op);
  // Called for null tests too, since the host may rewrite the operation. It has to follow
  // ParseValue, which may also have changed it.
  host_.PrepareValueBuffer(op.FieldNo, op.Operation, value, op.ValueBuffer);
  op.EntryKind = skCondition;
  operations_.push_back(std::move(op));
}

std::string TSearchParser::ParseFieldName(size_t& pos) {
  if (MatchToken(pos, "[")) {
    // The first "]" ends the name, so a name cannot contain one.
    const size_t close = expression_.find(']', pos);
    if (close == std::string::npos)
      throw base::Exception("Closing square bracket " + base::Quoted("]") +
                            " expected, but not found in " + base::Quoted(Rest(pos)));
    const std::string inside = expression_.substr(pos, close - pos);
    const std::string name = base::Trim(inside);
    if (name.empty()) throw base::Exception("Invalid field name " + base::Quoted(inside));
    pos = close + 1;
    return name;
  }
  SkipBlanks(pos);
  const size_t start = pos;
  while (pos < expression_.size() && IsNameChar(expression_[pos])) ++pos;
  return expression_.substr(start, pos - start);
}

std::string TSearchParser::ParseValue(size_t& pos, TSearchOperation& op) {
  SkipBlanks(pos);
  op.PartialCompare = false;
  // At the end of the text the zero character matches no case below and ends in the "Number
  // expected" error.
  const char c = pos < expression_.size() ? expression_[pos] : '\0';
  if (c == '\'' || c == '"') {
    std::string value = ParseString(pos);
    // 'ab*' gives "ab", and only one star is dropped. With foNoPartialCompare the star stays part
    // of the value and '' stays an empty text.
    if ((options_ & foNoPartialCompare) == 0) {
      op.PartialCompare = true;
      if (!value.empty() && value.back() == '*') value.pop_back();
      if (value.empty() && op.Operation == soEqual) op.Operation = soIsNull;
      if (value.empty() && op.Operation == soNotEqual) op.Operation = soIsNotNull;
    }
    return value;
  }
  if (c == 't' || c == 'T' || c == 'f' || c == 'F') {
    const std::string next = base::LowerCase(expression_.substr(pos, 5));
    // Compared on four characters because the piece cut out is up to five long and may include
    // what follows "true".
    if (next.compare(0, 4, "true") == 0) {
      pos += 4;
      return "true";
    }
    if (next == "false") {
      pos += 5;
      return "false";
    }
    throw base::Exception("Unexpected meet of " + base::Quoted(Rest(pos)) + "  found");
  }
  const size_t start = pos;
  while (pos < expression_.size() && IsNumberChar(expression_[pos])) ++pos;
  if (pos == start)
    throw base::Exception("Number expected, but " + base::Quoted(Rest(pos)) + "  found");
  return expression_.substr(start, pos - start);
}

// Two quote characters in a row stand for one.
std::string TSearchParser::ParseString(size_t& pos) {
  const size_t open = pos;
  const char quote = expression_[pos++];
  std::string value;
  for (;;) {
    if (pos >= expression_.size())
      throw base::Exception("Unterminated string " + value + expression_.substr(open));
    const char c = expression_[pos++];
    if (c != quote) {
      // The other kind of quote lands here as ordinary text, so "it's" in double quotes needs no
      // doubling.
      value += c;
    } else if (pos < expression_.size() && expression_[pos] == quote) {
      value += quote;
      ++pos;
    } else {
      return value;
    }
  }
}

// --- whole-table evaluation ---

const TBitsArray& TSearchParser::Parse() {
  if (operations_.empty()) throw base::Exception("TSearchParser.Parse - Expression is blank.");
  record_count_ = host_.SearchRecordCount();
  // The arrays are kept between calls and resized only when the record count has changed. Old
  // flags may remain in them; EvalFactor clears an array before use.
  for (TBitsArray& bits : bits_stack_)
    if (bits.Count() != record_count_) bits.SetCount(record_count_);
  bits_top_ = 0;
  size_t p = 0;
  EvalOrTerm(p);
  bits_top_ = 0;
  // A reference to the parser's own array, which the next Parse overwrites.
  return bits_stack_[0];
}

TBitsArray& TSearchParser::Push() {
  ++bits_top_;
  // With five arrays, a push from index 4 to 5 grows the stack to ten. Growing may move the
  // arrays, so a reference from an earlier Top() must not be kept across a Push.
  if (static_cast<size_t>(bits_top_) >= bits_stack_.size())
    bits_stack_.resize(bits_stack_.size() + 5, TBitsArray(record_count_));
  return Top();
}

void TSearchParser::EvalOrTerm(size_t& p) {
  EvalAndTerm(p);
  while (p + 1 < operations_.size() && operations_[p].EntryKind == skOr) {
    ++p;
    // The right operand gets its own array. For "a or b", a is in array 0 and b in array 1; the
    // index then drops back to 0 and array 1, still intact above the top, is merged into it.
    Push();
    EvalAndTerm(p);
    --bits_top_;
    Top().OrWith(bits_stack_[static_cast<size_t>(bits_top_) + 1]);
  }
}

void TSearchParser::EvalAndTerm(size_t& p) {
  EvalFactor(p);
  while (p + 1 < operations_.size() && operations_[p].EntryKind == skAnd) {
    ++p;
    Push();
    EvalFactor(p);
    --bits_top_;
    Top().AndWith(bits_stack_[static_cast<size_t>(bits_top_) + 1]);
  }
}

void TSearchParser::EvalFactor(size_t& p) {
  if (p >= operations_.size()) return;
  const TSearchOperation& op = operations_[p];
  ++p;
  if (op.EntryKind == skNot) {
    EvalFactor(p);
    Top().Invert();
  } else if (op.EntryKind == skOpenBracket) {
    EvalOrTerm(p);
    if (p < operations_.size() && operations_[p].EntryKind == skCloseBracket) ++p;
  } else if (op.EntryKind == skCondition) {
    // The host only sets flags, so those left by an earlier use of this array must go first.
    Top().Fill(false);
    host_.MarkMatchedRecords(op, options_, Top());
  }
}

// --- one record ---

bool TSearchParser::Matches(const uint8_t* record) {
  if (operations_.empty()) throw base::Exception("TSearchParser.Parse - Expression is blank.");
  // Only the pointer is kept for MatchFactor, so the record must stay in place during the call.
  record_ = record;
  size_t p = 0;
  return MatchOrTerm(p, false);
}

bool TSearchParser::MatchOrTerm(size_t& p, bool skip) {
  bool value = MatchAndTerm(p, skip);
  while (p + 1 < operations_.size() && operations_[p].EntryKind == skOr) {
    ++p;
    // A true left side decides the result, but the right side is still walked so that p lands
    // behind it. With skip set, its conditions are passed without asking the host.
    const bool right = MatchAndTerm(p, skip || value);
    value = value || right;
  }
  return value;
}

bool TSearchParser::MatchAndTerm(size_t& p, bool skip) {
  bool value = MatchFactor(p, skip);
  while (p + 1 < operations_.size() && operations_[p].EntryKind == skAnd) {
    ++p;
    const bool right = MatchFactor(p, skip || !value);
    value = value && right;
  }
  return value;
}

bool TSearchParser::MatchFactor(size_t& p, bool skip) {
  if (p >= operations_.size()) return false;
  const TSearchOperation& op = operations_[p];
  ++p;
  // Under skip this can return true for an untested operand. That does no harm, because the level
  // that began skipping already has a deciding value: true for "or", false for "and".
  if (op.EntryKind == skNot) return !MatchFactor(p, skip);
  if (op.EntryKind == skOpenBracket) {
    const bool value = MatchOrTerm(p, skip);
    if (p < operations_.size() && operations_[p].EntryKind == skCloseBracket) ++p;
    return value;
  }
  if (op.EntryKind != skCondition || skip) return false;
  return host_.IsRecordMatches(op, options_, record_);
}

}  // namespace engine
