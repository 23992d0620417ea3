/*
 * Selection and Matches parse the text again only when it differs from the parser's expression,
 * and both stand aside while the filter is inactive. The event verdicts depend on Filtered and the
 * handler, not on the text.
 */
#include "engine/dataset/dataset_filter.h"

#include "platform/base/strings.h"

namespace engine {

bool TDatasetFilter::IsActive() const {
  return dataset_.Filtered() && !base::Trim(dataset_.Filter()).empty();
}

void TDatasetFilter::SwitchedOn() {
  parser_.SetOptions(dataset_.FilterOptions());
  // An empty expression makes the next ParseText see a difference, so unchanged text is parsed
  // under the new options.
  if (!parser_.Expression().empty() || parser_.OperationCount() > 0) parser_.SetExpression("");
}

void TDatasetFilter::ParseText() {
  if (dataset_.Filter() != parser_.Expression()) parser_.SetExpression(dataset_.Filter());
}

const TBitsArray* TDatasetFilter::Selection() {
  if (!IsActive()) return nullptr;
  ParseText();
  return &parser_.Parse();
}

bool TDatasetFilter::Matches(const uint8_t* record) {
  if (!IsActive()) return true;
  ParseText();
  return parser_.Matches(record);
}

bool TDatasetFilter::AcceptedByEvent(const uint8_t* record) {
  bool accept = true;
  if (AskEvent())
    view_.WithRecordAsCurrent(record, [&] { dataset_.OnFilterRecord(dataset_, accept); });
  return accept;
}

bool TDatasetFilter::RecordFilter(uint8_t* buffer) {
  bool accept = true;
  if (AskEvent())
    view_.WithBufferAsCurrent(buffer, [&] { dataset_.OnFilterRecord(dataset_, accept); });
  return accept;
}

}  // namespace engine
