/*
 * Builds typed search conditions from the master's current values and lets the parser evaluate
 * them over the detail's table. Selection rebuilds the conditions each time it is called on a
 * usable link, while Matches reuses the last ones for a single record. Both consult
 * matches_nothing_ before the parser, because a value that can't be converted leaves the parser
 * with its earlier conditions.
 */
#include "engine/dataset/master_detail.h"

#include "engine/table_files/field_types.h"
#include "platform/base/exception.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"

namespace engine {

TMasterDetail::TMasterDetail(data::TDataSet& detail, TDatasetView& view,
                             std::function<void()> master_changed,
                             std::function<void()> master_disabled)
    : detail_(detail), view_(view), link_(detail), parser_(view) {
  link_.OnMasterChange = std::move(master_changed);
  link_.OnMasterDisable = std::move(master_disabled);
}

void TMasterDetail::SetMasterSource(data::TDataSource* source) {
  if (source != nullptr && detail_.IsLinkedTo(source))
    throw base::Exception("TSoloDataSet.SetDataSource - Invalid DataSource");
  link_.SetDataSource(source);
}

bool TMasterDetail::IsMasterLinkUsable() {
  if (!HasMasterFields() || !view_.TableOpened()) return false;
  const std::vector<data::TField*>& masters = link_.Fields();
  if (view_.CurrentIndexFieldCount() < static_cast<int32_t>(masters.size())) return false;
  for (size_t i = 0; i < masters.size(); ++i) {
    const data::TField* key;
    try {
      key = view_.GetIndexField(static_cast<int32_t>(i));
    } catch (const base::Exception&) {
      return false;  // the key field has no dataset field
    }
    if (key == nullptr) return false;
    const TFieldType a = key->DataType(), b = masters[i]->DataType();
    // Different types pass when both or neither are numeric, so two numeric types of different
    // width can be linked, but a numeric key against a text master can't.
    if (a != b && IsNumericFieldType(a) != IsNumericFieldType(b)) return false;
  }
  return true;
}

// Key field i of the current index against master field i. A text key
// takes the master's value as text; a master text for a key of another
// type (a date) is converted the way filter literals are, and one that
// does not convert selects no record; every other value keeps its type.
void TMasterDetail::BuildCondition() {
  if (!view_.TableOpened() || view_.CurrentIndexFieldCount() == 0) return;
  matches_nothing_ = false;
  std::vector<TSearchOperation> conditions;
  const std::vector<data::TField*>& masters = link_.Fields();
  for (size_t i = 0; i < masters.size(); ++i) {
    // The joint goes in before every condition but the first, so two master fields give three
    // entries: condition 0, "and", condition 1.
    if (!conditions.empty()) {
      TSearchOperation joint;
      joint.EntryKind = skAnd;
      conditions.push_back(std::move(joint));
    }
    const data::TField& master = *masters[i];
    TSearchOperation c;
    c.FieldName = view_.GetIndexField(static_cast<int32_t>(i))->FieldName();
    c.FieldNo = view_.SearchFieldNo(c.FieldName);
    const base::Variant value = master.Value();
    const std::string* text = value.StringValue();
    // An empty text counts as null here, so a blank master value selects the details whose key
    // field is null.
    if (value.IsNull() || value.IsEmpty() || (text != nullptr && text->empty())) {
      c.Operation = soIsNull;
      view_.PrepareValueBuffer(c.FieldNo, c.Operation, "", c.ValueBuffer);
    } else if (view_.IsTextField(c.FieldNo)) {
      view_.PrepareValueBuffer(c.FieldNo, c.Operation, value.AsString(), c.ValueBuffer);
    } else if (text != nullptr) {
      try {
        view_.PrepareValueBuffer(c.FieldNo, c.Operation, *text, c.ValueBuffer);
      } catch (const base::Exception&) {
        // The parser isn't given the partial list. Its old conditions stay in place, and the flag
        // keeps both callers from using them.
        matches_nothing_ = true;
        return;
      }
    } else {
      view_.PrepareKeyBuffer(c.FieldNo, value, c.ValueBuffer);
    }
    conditions.push_back(std::move(c));
  }
  parser_.SetConditions(std::move(conditions));
}

const TBitsArray* TMasterDetail::Selection() {
  if (!IsMasterLinkUsable()) return nullptr;
  BuildCondition();
  if (!matches_nothing_) return &parser_.Parse();
  // The all-false answer still needs one flag per record, so it is sized anew to the present
  // record count on each call.
  nothing_.SetCount(view_.SearchRecordCount());
  nothing_.Fill(false);
  return &nothing_;
}

bool TMasterDetail::Matches(const uint8_t* record) {
  // After Reset the parser holds no operations, so the first record tested builds the condition.
  // Later records reuse it.
  if (parser_.OperationCount() == 0 && !matches_nothing_) BuildCondition();
  return !matches_nothing_ && parser_.Matches(record);
}

void TMasterDetail::CopyMasterValues() {
  if (!IsMasterLinkUsable()) return;
  const std::vector<data::TField*>& masters = link_.Fields();
  for (size_t i = 0; i < masters.size(); ++i)
    view_.GetIndexField(static_cast<int32_t>(i))->SetValue(masters[i]->Value());
}

void TMasterDetail::IndexChanged() {
  if (!HasMasterFields()) return;
  data::TDataSet* master = link_.DataSet();
  // A master in an edit keeps it: refreshing would post it.
  if (master != nullptr && master->State() == data::dsBrowse) master->Refresh();
}

}  // namespace engine
