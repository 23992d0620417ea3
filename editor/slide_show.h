// The editor's slide show: the main window's picture list in the order of
// its thumbnail pages, full screen, from the first picture of the tab page
// in front. Settings come from section SLIDESHOW of the settings file:
//
//   key             default  meaning
//   Timer           "5"      seconds per picture; not a whole number: 5
//   SPACEBARADVICE  "T"      advice on Space unless "F" (read at each advice)
//   DisplayCaption  "T"      the caption bar when "T"
//
// The list and the album belong to the main window; the show only reads
// them. The window's Tag is the index of the first picture.
#pragma once

#include <vector>

#include "editor/settings.h"
#include "editor/slide_show_window.h"
#include "engine/dataset/solo_table.h"

namespace editor {

inline constexpr const char* kSlideShowSection = "SLIDESHOW";

class TSlideShow_F : public TSlideShowWindow {
 public:
  // album: the shown album's PICTURES table, read while showing_album.
  TSlideShow_F(const TSettingsFile& settings, const std::vector<AList>& list,
               engine::TSoloTable& album, const bool& showing_album);

  static constexpr int kFirstTickInterval = 20;

  void FormActivate();
  void FormClose();

 protected:
  int Count() const override { return static_cast<int>(list_.size()); }
  bool FirstTick() override;
  void ShowEntry(int index) override;
  bool AdviceWanted() override;

 private:
  const TSettingsFile& settings_;
  const std::vector<AList>& list_;
  engine::TSoloTable& album_;
  const bool& showing_album_;
  bool caption_ = true;
};

// The index where the show of the tab page `page` starts: the first entry
// on that tab for a page above 0, else 0.
int SlideShowStartIndex(const std::vector<AList>& list, int page);

}  // namespace editor
