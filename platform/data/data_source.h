// Data sources and data links: how a dataset tells whoever follows it (a
// grid, an edit, a detail dataset) that its state, its current record or its
// fields changed.
//
//   TDataSet --data events--> TDataSource --> each TDataLink
//
// A link is active while its source is enabled and names an active dataset.
// The source works that out again whenever it or its dataset may have
// changed (a new dataset, Enabled, every deUpdateState) and calls
// ActiveChanged on every link whose activity moved. The other events reach
// the links as these calls:
//
//   deFieldChange                   RecordChanged(field)
//   deRecordChange                  RecordChanged(nullptr)
//   deDataSetChange                 DataSetChanged, by default RecordChanged(nullptr)
//   deDataSetScroll                 DataSetScrolled, by default DataSetChanged
//   deLayoutChange                  LayoutChanged, by default DataSetChanged
//   deUpdateRecord                  UpdateData
//   deCheckBrowseMode               CheckBrowseMode
//
// Only active links hear them. Lifetimes: none of the three owns another;
// each one's destructor takes itself out of the others' lists, so any of
// them may go first.
#pragma once

#include <vector>

#include "platform/data/data_types.h"

namespace data {

class TDataLink;
class TDataSet;
class TField;

class TDataSource {
 public:
  explicit TDataSource(TDataSet* dataset = nullptr);
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataset_; }
  void SetDataSet(TDataSet* dataset);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // The dataset's state; dsInactive without an active dataset.
  TDataSetState State() const;

 private:
  friend class TDataLink;
  friend class TDataSet;
  // From the dataset.
  void DataEvent(TDataEvent event, TField* field);
  void DataSetGone();
  // Each link's activity from the source's and the dataset's.
  void UpdateLinks();

  TDataSet* dataset_ = nullptr;
  bool enabled_ = true;
  std::vector<TDataLink*> links_;
};

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source);
  // The source's dataset, nullptr without one.
  TDataSet* DataSet() const;
  bool Active() const { return active_; }

 protected:
  virtual void ActiveChanged() {}
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled() { DataSetChanged(); }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void UpdateData() {}
  virtual void CheckBrowseMode() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, TField* field);
  void SetActive(bool value);

  TDataSource* source_ = nullptr;
  bool active_ = false;
};

}  // namespace data
