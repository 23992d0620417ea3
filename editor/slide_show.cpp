/*
 * Feeds the slide-show window from the picture list, either from files or from the album table.
 * Activation resets the state and starts the timer with a short interval; FirstTick then sets the
 * real interval and takes the start index from Tag, so Tag must be set before that tick. ShowEntry
 * draws one entry.
 */
#include "editor/slide_show.h"

#include "platform/base/strings.h"
#include "platform/base/variant.h"
#include "platform/data/dataset.h"
#include "platform/ui/screen_cursor.h"

namespace editor {

// An empty list also gives 0, which is then no valid index.
int SlideShowStartIndex(const std::vector<AList>& list, int page) {
  if (page <= 0) return 0;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].TabIndex == page) return static_cast<int>(i);
  return 0;
}

// The settings, list, table and flag are held by reference and must outlive the window. The flag
// is read again for each picture.
TSlideShow_F::TSlideShow_F(const TSettingsFile& settings, const std::vector<AList>& list,
                           engine::TSoloTable& album, const bool& showing_album)
    : TSlideShowWindow(kFirstTickInterval),
      settings_(settings),
      list_(list),
      album_(album),
      showing_album_(showing_album) {
  OnActivate = [this](ui::Form*) { FormActivate(); };
  OnClose = [this](ui::Form*, ui::CloseAction&) { FormClose(); };
}

void TSlideShow_F::FormActivate() {
  ui::SetScreenCursor(ui::crNone);
  PictureIndex = -1;
  ClearCaptionBar();
  // Read once per showing, and only "T" turns the bar on, whereas advice is turned off only by
  // "F": the value "x" gives advice but no caption.
  caption_ = settings_.Read(kSlideShowSection, "DisplayCaption", "T") == "T";
  Caption_P->setVisible(caption_);
  Caption_P->raise();
  // An earlier showing left the timer at the full picture interval, so the short one is set again.
  SlideShowTimer->SetInterval(kFirstTickInterval);
  SlideShowTimer->SetEnabled(true);
}

bool TSlideShow_F::FirstTick() {
  // The timer counts milliseconds: 5 seconds become 5000.
  SlideShowTimer->SetInterval(settings_.ReadInt(kSlideShowSection, "Timer", 5) * 1000);
  PictureIndex = Tag();
  return true;
}

void TSlideShow_F::ShowEntry(int index) {
  // at() raises std::out_of_range for a bad index; a negative one becomes a huge size_t and is
  // caught too.
  const AList& entry = list_.at(static_cast<size_t>(index));
  if (!showing_album_) {
    ShowPictureFile(entry.FileName);
  } else {
    const base::Variant key = base::Variant::Array({entry.Category, entry.FileName});
    // With no matching row, neither the picture nor the caption bar is updated for this entry.
    if (!album_.Locate("CATEGORY;FILENAME", key, data::loCaseInsensitive)) return;
    ShowPictureBytes(album_.FieldValues("PICTURE").AsString(),
                     album_.FieldValues("FILENAME").AsString());
  }
  if (caption_) ShowCaptionBar(entry, index, Count());
}

bool TSlideShow_F::AdviceWanted() {
  return settings_.Read(kSlideShowSection, "SPACEBARADVICE", "T") != "F";
}

void TSlideShow_F::FormClose() { ResetWindow(); }

}  // namespace editor
