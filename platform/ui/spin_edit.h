// A whole-number field with up and down buttons. The arrows step by
// Increment, Page Up and Page Down by 10. Values are kept within
// MinValue..MaxValue, except that equal limits mean no limits at all.
#pragma once

#include <functional>

#include <QSpinBox>

namespace ui {

class SpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  explicit SpinEdit(QWidget* parent = nullptr);

  int MinValue() const { return min_; }
  void SetMinValue(int value);
  int MaxValue() const { return max_; }
  void SetMaxValue(int value);
  int Value() const { return value(); }
  void SetValue(int value) { setValue(value); }
  int Increment() const { return singleStep(); }
  void SetIncrement(int step) { setSingleStep(step); }

  std::function<void(SpinEdit* sender)> OnChange;

 private:
  void ApplyRange();

  int min_ = 0;
  int max_ = 0;
};

}  // namespace ui
