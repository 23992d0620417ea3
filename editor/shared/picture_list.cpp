/*
 * Sorts picture entries by one text key that starts with the category. The three comparators and
 * SortPictureList share PictureSortKey, so they agree on the order; the comparators build keys for
 * each comparison, the list sort prepares them beforehand.
 */
#include "editor/shared/picture_list.h"

#include <algorithm>
#include <numeric>

#include "editor/shared/general_procedures.h"
#include "platform/base/format.h"
#include "platform/data/field.h"
#include "storage/collation.h"

namespace editor {

void AList::SetCaption(const std::string& text) { Caption = data::CutUtf8(text, kCaptionSize); }
void AList::SetCategory(const std::string& text) { Category = data::CutUtf8(text, kCategorySize); }
void AList::SetFileSize(const std::string& text) { FileSize = data::CutUtf8(text, kFileSizeSize); }

// The padding keeps the category apart from what follows: without it "Sea" with caption "side" and
// "Seaside" with no caption would get the same key.
std::string PictureSortKey(const AList& entry, TPictureSort order) {
  // "Beach" gets 15 blanks. The sizes become int before the subtraction, so a category longer than
  // 20 bytes gives a negative count, for which Spaces answers an empty string.
  std::string key = entry.Category + Spaces(static_cast<int>(AList::kCategorySize) -
                                            static_cast<int>(entry.Category.size()));
  switch (order) {
    case TPictureSort::ByCaption: return key + entry.Caption;
    case TPictureSort::ByFileName: return key + entry.FileName;
    case TPictureSort::ByDate: return key + base::FormatDateTime("yyyymmdd", entry.PicDate);
  }
  return key;
}

namespace {

int CompareKeys(const std::string& a, const std::string& b) {
  return storage::CollateCompareText(a.c_str(), b.c_str());
}

int CompareBy(const AList& a, const AList& b, TPictureSort order) {
  return CompareKeys(PictureSortKey(a, order), PictureSortKey(b, order));
}

}  // namespace

int SortPicturesByCaption(const AList& a, const AList& b) {
  return CompareBy(a, b, TPictureSort::ByCaption);
}
int SortPicturesByFileName(const AList& a, const AList& b) {
  return CompareBy(a, b, TPictureSort::ByFileName);
}
int SortPicturesByDate(const AList& a, const AList& b) {
  return CompareBy(a, b, TPictureSort::ByDate);
}

void SortPictureList(std::vector<AList>& list, int sort_order) {
  // This test must come before the cast, which would otherwise yield a value outside the
  // enumeration.
  if (sort_order < 0 || sort_order > 2) return;
  const auto order = static_cast<TPictureSort>(sort_order);
  // The keys are built and folded once per entry, not once per comparison:
  // a list of ten thousand pictures is sorted at every load. Folded keys
  // compare bytewise as the comparators compare the entries.
  std::vector<std::string> keys;
  keys.reserve(list.size());
  for (const AList& e : list) keys.push_back(storage::CollateTextKey(PictureSortKey(e, order)));
  std::vector<size_t> at(list.size());
  std::iota(at.begin(), at.end(), size_t{0});
  // Only the indices move, so keys[i] keeps belonging to list[i]: keys "c", "a", "b" give the
  // order 1, 2, 0.
  std::sort(at.begin(), at.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<AList> sorted;
  sorted.reserve(list.size());
  // Each index occurs once, so no entry is moved from twice.
  for (size_t i : at) sorted.push_back(std::move(list[i]));
  list = std::move(sorted);
}

}  // namespace editor
