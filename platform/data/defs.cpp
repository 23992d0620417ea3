/*
 * Keeps field and index definitions in vectors, in the order they were added, and looks them up by
 * linear search, so among duplicate names the first one added wins. Find builds on IndexOf, and
 * the search for an index by its field list builds on the same name splitter as both SplitNames
 * forms. The lists hand out references and pointers into their vectors, which a later Add or Clear
 * can leave dangling.
 */
#include "platform/data/defs.h"

#include "platform/base/strings.h"

namespace data {

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  // Count() is read before the item is stored, so the first field gets number 1, and numbering
  // starts again after Clear.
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

// The views point into the caller's characters, so that text must outlive the returned list.
std::vector<std::string_view> SplitNameViews(std::string_view text) {
  std::vector<std::string_view> list;
  if (text.empty()) return list;
  auto is_separator = [](char c) { return c == ',' || c == ';'; };
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  auto add = [&](std::string_view name) {
    while (!name.empty() && blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    list.push_back(name);
  };
  size_t start = 0;
  bool in_separator = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the first separator of a run ends a name. So ",A" gives a blank name and "A", while
    // "A;" gives just "A", because text ending in a separator adds nothing more.
    if (is_separator(text[i])) {
      if (!in_separator) {
        add(text.substr(start, i - start));
        in_separator = true;
      }
    } else if (in_separator) {
      in_separator = false;
      start = i;
    }
  }
  if (!in_separator) add(text.substr(start));
  return list;
}

int SplitNames(const std::string& text, std::vector<std::string>& list) {
  const std::vector<std::string_view> names = SplitNameViews(text);
  for (std::string_view name : names) list.emplace_back(name);
  return static_cast<int>(names.size());
}

std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> list;
  SplitNames(text, list);
  return list;
}

const TIndexDef* TIndexDefs::FindForFields(const std::string& fields) const {
  const auto wanted = SplitNameViews(fields);
  for (const auto& def : items_) {
    const auto have = SplitNameViews(def.Fields);
    // Order matters as well as number: an index on "A;B" does not serve "B;A", nor "A" alone.
    if (have.size() != wanted.size()) continue;
    bool same = true;
    for (size_t i = 0; i < have.size() && same; ++i) same = base::SameText(have[i], wanted[i]);
    if (same) return &def;
  }
  return nullptr;
}

}  // namespace data
