// The drop-down list and the list box. ItemIndex -1 means no entry; each
// entry of a drop-down list may carry a whole number of data. OnChange and
// OnClick run for the user's choices, not for the program's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QListWidget>

namespace ui {

enum ComboStyle { csDropDown, csDropDownList };

class ComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ComboBox(QWidget* parent = nullptr, ComboStyle style = csDropDownList);

  int Count() const { return count(); }
  int AddItem(const std::string& text, int64_t data = 0);
  std::string Item(int index) const { return itemText(index).toStdString(); }
  int64_t ItemData(int index) const;
  void Clear();
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index);
  // The edit text of a csDropDown, else the chosen entry's text.
  std::string Text() const { return currentText().toStdString(); }
  void SetText(const std::string& text);
  int IndexOf(const std::string& text) const { return findText(QString::fromStdString(text)); }

  std::function<void(ComboBox* sender)> OnChange;

 private:
  bool programmatic_ = false;
};

class ListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit ListBox(QWidget* parent = nullptr);

  int Count() const { return count(); }
  // In sorted order when Sorted; returns the entry's index.
  int AddItem(const std::string& text);
  std::string Item(int index) const;
  void Clear() { clear(); }
  void Delete(int index) { delete takeItem(index); }
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
  void SetMultiSelect(bool multi);
  // Tab stops every width pixels; 0 for the default.
  int TabWidth() const { return tab_width_; }
  void SetTabWidth(int width);
  int ItemIndex() const { return currentRow(); }
  void SetItemIndex(int index);
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  int SelCount() const { return static_cast<int>(selectedItems().size()); }

  std::function<void(ListBox* sender)> OnClick;

 private:
  bool sorted_ = false;
  int tab_width_ = 0;
};

}  // namespace ui
