/*
 * Adapts QSpinBox to stored limits that may be equal or reversed, and forwards its value changes
 * to OnChange.
 */
#include "platform/ui/spin_edit.h"

#include <limits>

#include "platform/ui/guard.h"

namespace ui {

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {
  ApplyRange();
  QObject::connect(this, &QSpinBox::valueChanged, this, [this] { Fire(OnChange, this); });
}

void SpinEdit::SetMinValue(int value) {
  min_ = value;
  ApplyRange();
}

void SpinEdit::SetMaxValue(int value) {
  max_ = value;
  ApplyRange();
}

void SpinEdit::ApplyRange() {
  if (min_ == max_) {
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  } else {
    // Limits set one after the other may be briefly reversed: a minimum of 5 with the maximum
    // still 0 gives 0..5.
    setRange(std::min(min_, max_), std::max(min_, max_));
  }
}

}  // namespace ui
