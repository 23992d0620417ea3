// Field and index definitions of a dataset; names compare without regard to
// ASCII case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/data/data_types.h"

namespace data {

struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
  int FieldNo = 0;  // 1-based, given by Add
};

class TFieldDefs {
 public:
  TFieldDef& Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TFieldDef& operator[](int i) { return items_.at(static_cast<size_t>(i)); }
  const TFieldDef& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
  int IndexOf(const std::string& name) const;  // -1 when absent
  const TFieldDef* Find(const std::string& name) const;
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TFieldDef> items_;
};

struct TIndexDef {
  std::string Name;
  std::string Fields;  // field names separated by ';'
  TIndexOptions Options = 0;
  std::string DescFields;
  std::string CaseInsFields;
};

class TIndexDefs {
 public:
  TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TIndexDef& operator[](int i) { return items_.at(static_cast<size_t>(i)); }
  const TIndexDef& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
  int IndexOf(const std::string& name) const;
  const TIndexDef* Find(const std::string& name) const;
  // The first index whose fields are exactly `fields` (names without case).
  const TIndexDef* FindForFields(const std::string& fields) const;
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TIndexDef> items_;
};

// A list of field names: names separated by ',' or ';', each trimmed; a run
// of separators counts as one, so "A,;B" holds two names and "A, ;B"
// three (the middle one blank). Appends the names to list and answers how
// many were appended.
int SplitNames(const std::string& text, std::vector<std::string>& list);
// The same, as a new list.
std::vector<std::string> SplitNames(const std::string& text);
// The same names as views into text, for searches that copy none.
std::vector<std::string_view> SplitNameViews(std::string_view text);

}  // namespace data
