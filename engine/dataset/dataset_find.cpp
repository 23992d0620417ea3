// FindFirst, FindLast, FindNext and FindPrior: the Filter text applied as
// a search condition over the visible list, through a parser of its own,
// so a filter in force and a search on the same text never share a parse.
#include "engine/dataset/find_list.h"
#include "engine/dataset/solo_dataset.h"
#include "engine/table_manager/data_manager.h"
#include "engine/table_manager/record_page_lock.h"

namespace engine {

bool TSoloDataset::FindRecord(bool restart, bool go_forward) {
  CheckBrowseMode();
  if (Filter().empty() || (bde_like_filter_ && !Filtered()))
    return data::TDataSet::FindRecord(restart, go_forward);
  TDatasetLock l(*this);
  CheckVisibleList();
  // A search for a text value matches it whole unless it ends in '*'
  // (the character before the closing quote).
  TFilterOptions options = FilterOptions();
  const std::string& text = Filter();
  if (text.size() < 2 || text[text.size() - 2] != '*') options |= foNoPartialCompare;
  if (restart || find_parser_->Expression() != text || find_parser_->Options() != options) {
    find_parser_->SetOptions(options);
    find_parser_->SetExpression(text);
    find_list_.MarkStale();
    find_list_.SetIndex(-1);
  }
  if (find_list_.Stale()) CollectFindList();
  int32_t i = find_list_.Index();
  int32_t found_pos = -1;
  if (restart) i = go_forward ? -1 : find_list_.Count();
  while (found_pos < 0) {
    i += go_forward ? 1 : -1;
    if (i < 0 || i >= find_list_.Count()) break;
    found_pos = FindViewPosition(find_list_.At(i));
  }
  if (found_pos < 0) return false;
  find_list_.SetIndex(i);
  cursor_pos_ = found_pos;
  Resync(true);
  if (AfterScroll) AfterScroll(*this);
  return true;
}

// OnFilterRecord is asked too: the cursor cannot rest on a record it
// rejects.
void TSoloDataset::CollectFindList() {
  std::vector<int32_t> records;
  TSlRecordsArray& cache = dm_->Records();
  const int32_t n = VisibleCount();
  for (int32_t p = 0; p < n; ++p) {
    const int32_t r = VisibleRecNo(p);
    TRecordPageLock page(cache, r);
    const uint8_t* rec = cache.GetRecordPtr(r);
    if (find_parser_->Matches(rec) && AcceptedByEvent(rec)) records.push_back(r);
  }
  find_list_.Take(std::move(records));
}

}  // namespace engine
