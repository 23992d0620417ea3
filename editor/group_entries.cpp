/*
 * Packs a group's caption and positions into one list entry and reads them back to set up a
 * position spin.
 */
#include "editor/group_entries.h"

#include "editor/shared/general_procedures.h"
#include "platform/base/strings.h"
#include "platform/ui/spin_edit.h"

namespace editor {

// "Pets" with highest 4 and own position 2 ends in "|4|2|" after the padding; without an own
// position it ends in "|4|".
std::string GroupEntry(const std::string& caption, int highest, std::optional<int> own_position) {
  std::string entry = caption + Spaces(150) + "|" + base::IntToStr(highest) + "|";
  if (own_position) entry += base::IntToStr(*own_position) + "|";
  return entry;
}

void SetPositionFromEntry(ui::SpinEdit& spin, const std::string& entry) {
  try {
    const int highest = base::StrToInt(GetDelimitedField(entry, "|", 2));
    const std::string own = GetDelimitedField(entry, "|", 3);
    spin.SetMinValue(0);
    if (!own.empty()) {
      spin.SetMaxValue(highest);
      spin.SetValue(base::StrToInt(own));
    } else {
      // No own position means a new item: with highest 4 it may take 0 to 5 and starts at 5, after
      // the others.
      spin.SetMaxValue(highest + 1);
      spin.SetValue(highest + 1);
    }
    spin.setEnabled(spin.MaxValue() != 0);
  } catch (...) {
  }
}

}  // namespace editor
