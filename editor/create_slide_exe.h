// The dialog in which the user picks the album and the destination of a
// stand-alone slide show. Its Tag is the result: 1 after OK, 0 otherwise.
//
// Each entry of Album_L carries, as its item data, the index of its album's
// LOC in Locations: two albums of one caption stay two albums.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"

namespace editor {

class TCreateSlideExe_F : public ui::Form {
 public:
  explicit TCreateSlideExe_F(QWidget* owner = nullptr);

  ui::ComboBox* Album_L;
  ui::Edit* Destination_T;
  ui::Button* Locate_B;
  ui::Button* ok_B;
  ui::Button* Cancel_B;
  ui::SaveDialog SaveDialog1;

  std::vector<std::string> Locations;

  void Clear();
  // " " + caption, remembered with its location.
  void AddAlbum(const std::string& caption, const std::string& location);
  // The location of the chosen entry; empty for none.
  std::string ChosenLocation() const;

  void Locate_BClick();
  void ok_BClick();
  void Cancel_BClick();
};

}  // namespace editor
