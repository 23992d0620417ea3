/*
 * Carries a dataset's events to the links that follow it, and keeps each link's active flag in
 * step with its source and dataset. A source and its links point at each other, so SetDataSource
 * changes both ends together. UpdateLinks works out the activity for the whole source, while
 * DataEvent forwards the remaining events to active links. Both walk a copy of the list, because
 * handlers can change the real one.
 */
#include "platform/data/data_source.h"

#include <algorithm>

#include "platform/data/dataset.h"

namespace data {

namespace {

// Compares addresses only and never follows link, so it can be asked about a link that has already
// been destroyed.
bool Holds(const std::vector<TDataLink*>& links, const TDataLink* link) {
  return std::find(links.begin(), links.end(), link) != links.end();
}

}  // namespace

TDataSource::TDataSource(TDataSet* dataset) { SetDataSet(dataset); }

// The links hear that they went inactive, so none keeps the dataset's
// fields.
TDataSource::~TDataSource() {
  if (dataset_ != nullptr) dataset_->DetachSource(this);
  dataset_ = nullptr;
  const std::vector<TDataLink*> links = std::move(links_);
  links_.clear();
  for (TDataLink* link : links) {
    // The back pointer goes first: an ActiveChanged handler then sees no dataset, and the link's
    // own destructor won't reach into this source later.
    link->source_ = nullptr;
    try {
      link->SetActive(false);
    } catch (...) {
      // A destructor never raises; the link is inactive either way.
    }
  }
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  if (dataset_ != nullptr) dataset_->DetachSource(this);
  dataset_ = dataset;
  if (dataset_ != nullptr) dataset_->AttachSource(this);
  UpdateLinks();
}

void TDataSource::SetEnabled(bool value) {
  enabled_ = value;
  UpdateLinks();
}

TDataSetState TDataSource::State() const {
  return dataset_ != nullptr && enabled_ ? dataset_->State() : dsInactive;
}

// Called while the dataset is being destroyed, so the pointer is just dropped, with no
// DetachSource call back into it.
void TDataSource::DataSetGone() {
  dataset_ = nullptr;
  UpdateLinks();
}

// A handler may take links out of the list (a detail that closes or goes):
// the walk is over a copy, each link checked to be still listed.
void TDataSource::UpdateLinks() {
  const bool active = dataset_ != nullptr && enabled_ && dataset_->Active();
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links)
    if (Holds(links_, link)) link->SetActive(active);
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
  // Handled before the Active() test below, which would otherwise keep inactive links from ever
  // learning that the dataset has opened.
  if (event == deUpdateState) {
    UpdateLinks();
    return;
  }
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links)
    if (Holds(links_, link) && link->Active()) link->DataEvent(event, field);
}

// The derived part is already gone here, so if this deactivates the link, the empty base
// ActiveChanged runs, not an override.
TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == source_) return;
  if (source_ != nullptr) {
    auto& links = source_->links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  source_ = source;
  if (source_ != nullptr) source_->links_.push_back(this);
  // Worked out after the link is listed, so an ActiveChanged handler already finds the new source
  // and its dataset in place.
  SetActive(source_ != nullptr && source_->dataset_ != nullptr && source_->enabled_ &&
            source_->dataset_->Active());
}

TDataSet* TDataLink::DataSet() const { return source_ != nullptr ? source_->DataSet() : nullptr; }

void TDataLink::SetActive(bool value) {
  // Repeated values stop here, which lets UpdateLinks run freely without handlers hearing about a
  // change that did not happen.
  if (value == active_) return;
  active_ = value;
  ActiveChanged();
}

void TDataLink::DataEvent(TDataEvent event, TField* field) {
  switch (event) {
    case deFieldChange: RecordChanged(field); break;
    case deRecordChange: RecordChanged(nullptr); break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateData(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deUpdateState: break;
  }
}

}  // namespace data
