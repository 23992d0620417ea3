#include "platform/data/defs.h"

#include "platform/base/strings.h"

namespace data {

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  items_.push_back(TFieldDef{name, type, size, required, Count() + 1});
  return items_.back();
}

int TFieldDefs::IndexOf(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (base::SameText(items_[static_cast<size_t>(i)].Name, name)) return i;
  return -1;
}

const TFieldDef* TFieldDefs::Find(const std::string& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &items_[static_cast<size_t>(i)];
}

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options) {
  items_.push_back(TIndexDef{name, fields, options, "", ""});
  return items_.back();
}

int TIndexDefs::IndexOf(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (base::SameText(items_[static_cast<size_t>(i)].Name, name)) return i;
  return -1;
}

const TIndexDef* TIndexDefs::Find(const std::string& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &items_[static_cast<size_t>(i)];
}

int SplitNames(const std::string& text, std::vector<std::string>& list) {
  if (text.empty()) return 0;
  auto is_separator = [](char c) { return c == ',' || c == ';'; };
  int count = 0;
  size_t start = 0;
  bool in_separator = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_separator(text[i])) {
      if (!in_separator) {
        list.push_back(base::Trim(text.substr(start, i - start)));
        ++count;
        in_separator = true;
      }
    } else if (in_separator) {
      in_separator = false;
      start = i;
    }
  }
  if (!in_separator) {
    list.push_back(base::Trim(text.substr(start)));
    ++count;
  }
  return count;
}

std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> list;
  SplitNames(text, list);
  return list;
}

const TIndexDef* TIndexDefs::FindForFields(const std::string& fields) const {
  const auto wanted = SplitNames(fields);
  for (const auto& def : items_) {
    const auto have = SplitNames(def.Fields);
    if (have.size() != wanted.size()) continue;
    bool same = true;
    for (size_t i = 0; i < have.size() && same; ++i) same = base::SameText(have[i], wanted[i]);
    if (same) return &def;
  }
  return nullptr;
}

}  // namespace data
