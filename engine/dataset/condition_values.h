// Search conditions over the record images of one table: a literal or a
// typed key turned into a value buffer, and one record tested against one
// condition.
//
// A value buffer is a stored record image holding the literal at the
// field's place (the record id in its slot); its null flags are all set
// when the condition compares with null, all clear otherwise. A null field
// sorts before every value, so [Age] < 30 holds for a null Age.
//
// A pattern operation (like, not like) is matched as text; every other
// operation compares the value buffer with the record along a key of the
// condition's one field, dates exactly. A date in a literal reads the same
// on every machine in ISO form ("yyyy-mm-dd", optionally with " " or "T"
// and "hh:nn", ":ss", ".zzz"); the locale's form is accepted beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dataset/filter_parser.h"
#include "engine/table_files/index_header.h"
#include "engine/table_files/table_format.h"
#include "platform/base/variant.h"

namespace engine {

// The table whose record images the conditions read.
struct TConditionTable {
  const TRecordLayout& Layout;
  const std::vector<FieldHeaderType>& Fields;
};

inline bool IsLikeOperation(uint8_t operation) {
  return operation == soLike || operation == soNotLike;
}

// A key of one ascending field: the condition's, or the record id (-1).
inline IndexHeaderType OneFieldKey(int32_t field_no) {
  IndexHeaderType key;
  key.FieldCount = 1;
  key.FieldNumbers = {field_no};
  key.AscendingBits = {1};
  key.CaseInsensitiveBits = {0};
  return key;
}

// ftString or ftWideString; false for the record id (-1).
bool ConditionFieldIsText(const TConditionTable& table, int32_t field_no);
// The value buffer of a literal; is [not] null, and = / <> with an empty
// literal, become = / <> with the null flags set. Raises for a pattern on a
// field that is not text and for a field type no literal fills.
void PrepareConditionValue(const TConditionTable& table, int32_t field_no, uint8_t& operation,
                           const std::string& value, std::vector<uint8_t>& value_buffer);
// The value buffer of a key that is not text, for a field that is not
// text: numbers keep their bits and dates their milliseconds, where text
// would round them.
void PrepareConditionKey(const TConditionTable& table, int32_t field_no, const base::Variant& key,
                         std::vector<uint8_t>& value_buffer);
bool RecordMatchesCondition(const TConditionTable& table, const TSearchOperation& condition,
                            TFilterOptions options, const uint8_t* record);

}  // namespace engine
