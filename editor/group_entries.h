// The entries of the group choice list of the album and folder dialogs, and
// the position spin they set.
//
// An entry is the group's caption, 150 blanks, "|", the highest item
// position of the group (-1 for none) and "|"; the modified item's own group
// carries its current position and "|" as a third field. List index k is
// the group whose SECTIONID is k.
#pragma once

#include <optional>
#include <string>

namespace ui {
class SpinEdit;
}

namespace editor {

std::string GroupEntry(const std::string& caption, int highest,
                       std::optional<int> own_position = std::nullopt);

// From the chosen entry: MinValue 0; with an own position MaxValue := the
// highest and Value := the own position, else both := highest + 1 (the end
// of the group); enabled only when MaxValue is not 0. Errors are ignored.
void SetPositionFromEntry(ui::SpinEdit& spin, const std::string& entry);

// A position chosen in a dialog, kept within 0..last: the spin's limits
// come from texts, and a position beyond the end would leave a gap in the
// numbering.
inline int ClampPosition(int position, int last) {
  return position < 0 ? 0 : position > last ? last : position;
}

}  // namespace editor
