// The details command of the thumbnail pop-up menu: the picture's row
// (slot 1's PICTURES for an album, the cache row for a folder picture)
// shown in the details dialog and saved after an OK; a folder picture's
// file takes the new date too, and the cache row the same date, so its
// thumbnail stays valid.
#include <cstdint>

#include "editor/details_form.h"
#include "editor/main_window.h"
#include "editor/shared/general_procedures.h"
#include "editor/shared/ui_procedures.h"
#include "platform/base/fs.h"
#include "platform/base/format.h"
#include "platform/base/strings.h"

namespace editor {

namespace {

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + base::IntToStr(n); }

}  // namespace

TDetails_F& TMain_F::Details() {
  if (!details_form_) details_form_ = std::make_shared<TDetails_F>(this);
  return *details_form_;
}

void TMain_F::Menu_Details1Click(int cell) {
  if (Busy()) return;
  TDetails_F& dialog = Details();
  bool saved = false;
  try {
    const int index = Records.RecordIDToPictureListID(cell);
    if (index < 0) return;  // an empty cell holds no picture
    const AList entry = Records.PictureList[static_cast<size_t>(index)];
    const bool album = Nav.ShowingAlbum;
    dialog.SetCaption(base::ExtractFileName(entry.FileName));
    CenterFormOver(dialog, *this);
    ProcessMessages();
    engine::TSoloTable& t = album ? Slots.Slot1.ThumbTable : Db.Thumbstable;
    // Folder rows are keyed by the exact name: on Linux names that differ
    // in letter case are other files.
    auto locate = [&] {
      if (!album) return t.Locate("FILENAME", entry.FileName, 0);
      return ShownAlbumInSlot1() &&
             t.Locate("CATEGORY;FILENAME", base::Variant::Array({entry.Category, entry.FileName}),
                      data::loCaseInsensitive);
    };
    if (!locate()) return;
    const std::string default_caption = DefaultCaption(entry.FileName);
    const base::Variant caption = t.FieldValues("CAPTION");
    dialog.Caption_T->SetText(caption.IsNull() ? default_caption : caption.AsString());
    const base::Variant date = t.FieldValues("PICDATE");
    // A row without a date shows empty date and time fields, never those
    // of the picture shown before.
    dialog.Date_T->SetText("");
    dialog.Hour_T->SetText("");
    dialog.Minute_T->SetText("");
    if (!date.IsNull()) {
      int h = 0, m = 0, s = 0, ms = 0;
      base::DecodeTime(date.AsDateTime(), h, m, s, ms);
      dialog.Date_T->SetText(base::DateToStr(date.AsDateTime()));
      dialog.Hour_T->SetText(TwoDigits(h));
      dialog.Minute_T->SetText(TwoDigits(m));
    }
    const base::Variant size = t.FieldValues("FILESIZE");
    dialog.FileSize_T->SetText(size.IsNull() ? "" : size.AsString());
    const base::Variant notes = t.FieldValues("NOTES");
    dialog.Notes_T->SetText(notes.IsNull() ? "" : notes.AsString());
    dialog.ShowModal();
    if (dialog.Tag() != 0) {
      const base::TDateTime when = dialog.EnteredDateTime();
      // The modal loop may have moved the table: the row is found again.
      if (locate()) {
        const base::Variant old = t.FieldValues("PICDATE");
        base::TDateTime stored = when;
        if (!album) {
          if (old.IsNull() || old.AsDateTime() != when) SetFileDateTime(entry.FileName, when);
          // The cache row holds the file's own time, which its thumbnail is
          // checked against.
          int64_t bytes = 0;
          GetFileDateTime(entry.FileName, stored, bytes);
        }
        const std::string text = dialog.Caption_T->Text();
        try {
          t.Edit();
          if (text != default_caption && !base::Trim(text).empty())
            t.SetFieldValues("CAPTION", text);
          t.SetFieldValues("NOTES", base::Trim(dialog.Notes_T->Text()));
          t.SetFieldValues("PICDATE", base::Variant::Date(stored));
          t.Post();
          saved = true;
        } catch (...) {
          CancelPending(t);
        }
      }
    }
  } catch (...) {
  }
  dialog.Caption_T->SetText("");
  dialog.Date_T->SetText("");
  dialog.FileSize_T->SetText("");
  dialog.Notes_T->SetText("");
  if (saved) TabFullRefresh();  // the pages again, on the same tab
}

}  // namespace editor
