// The main window's road into the picture viewer, and the album rows the
// viewer saves into.
#include "editor/main_window.h"

#include <QDir>

#include "editor/shared/general_procedures.h"
#include "editor/shared/ui_procedures.h"
#include "editor/viewer/pic_display.h"
#include "imaging/qt/dib_image.h"
#include "platform/base/datetime.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/page_control.h"

namespace editor {

// Creates the one viewer that ShowBigImage reuses for each picture. ShowBigImage does not test the
// pointer, so this must have run first; the save callback is set before Created is called.
void TMain_F::WireViewerCommands() {
  PicDisplay_F = std::make_shared<TPicDisplay_F>(this, Settings);
  PicDisplay_F->OnSaveToAlbum = [this](const std::string& category, const std::string& file_name,
                                       const std::string& bytes, const QImage& picture) {
    DatabaseSaveAlbumPicFromImage(category, file_name, bytes, picture);
  };
  PicDisplay_F->Created();
}

// Shows one picture of the list in the modal viewer. An index outside the list is ignored. A
// nonzero tag after the viewer closes means that the thumbnails have to be drawn again.
void TMain_F::ShowBigImage(int list_index) {
  if (list_index < 0 || list_index >= static_cast<int>(Records.PictureList.size())) return;
  TPicDisplay_F& viewer = *PicDisplay_F;
  SetBusyCursor(false);
  try {
    const AList entry = Records.PictureList[static_cast<size_t>(list_index)];
    if (!Nav.ShowingAlbum) {
      viewer.OpenFolderFile(entry.FileName);
    } else {
      engine::TSoloTable& t = Slots.Slot1.ThumbTable;
      if (!t.Locate("CATEGORY;FILENAME", base::Variant::Array({entry.Category, entry.FileName}),
                    data::loCaseInsensitive)) {
        SetBusyCursor(true);
        ShowInfo("Image not found.");
        return;
      }
      const std::string bytes = t.FieldValues("PICTURE").AsString();
      // The picture goes from the row to the viewer through memory, with no file in between.
      base::TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
      // The row's own names, as stored: Save finds the row again by them.
      const base::Variant category = t.FieldValues("CATEGORY");
      viewer.OpenAlbumPicture(category.IsNull() ? std::string() : category.AsString(),
                              t.FieldByName("FILENAME").AsString(), stream);
    }
    viewer.ChooseOpeningZoom();
    // The hourglass covers the loading only, not the time the user views.
    SetBusyCursor(true);
    viewer.ShowModal();
    SetBusyCursor(false);
    viewer.ImageScrollBox->Clear();
    ProcessMessages();
    // Messages ran while the viewer was open, so the index is checked again against the list as it
    // is now.
    if (viewer.Tag() != 0 && list_index < static_cast<int>(Records.PictureList.size())) {
      // A folder picture's thumbnail is rebuilt from the file it was saved to.
      if (!Nav.ShowingAlbum) Records.PictureList[static_cast<size_t>(list_index)].PicDate2 = 0;
      ShowThumbs(PageControl1->ActivePageIndex());
      ProcessMessages();
    }
  } catch (...) {
    // A failure while loading or viewing ends here without a message: the picture is dropped and
    // the cursor is restored below.
    viewer.ImageScrollBox->Clear();
  }
  SetBusyCursor(true);
}

// Writes a picture to the album open in the first slot, editing the row with the same category and
// file name or adding one. Success returns true; a failed write reaches the caller as an
// exception.
bool TMain_F::DatabaseSaveAlbumPicFromImage(const std::string& category, const std::string& file_name,
                                            const std::string& picture_bytes, const QImage& picture) {
  engine::TSoloTable& t = Slots.Slot1.ThumbTable;
  // Thumbnail, checksum and size text are worked out before the row is opened for change, so a
  // failure here leaves no edit pending.
  const std::string thumb = ImageToBmp(StretchToThumb(picture));
  const int crc = StringCRC16(picture_bytes);
  const std::string size = base::IntToStr(Thumbs.ThumbWidth) + "x" + base::IntToStr(Thumbs.ThumbHeight);
  try {
    const bool found = t.Locate("CATEGORY;FILENAME", base::Variant::Array({category, file_name}),
                                data::loCaseInsensitive);
    if (found) {
      t.Edit();
    } else {
      t.Append();
      t.SetFieldValues("FILENAME", file_name);
      if (!category.empty()) t.SetFieldValues("CATEGORY", category);
      // Only a new row is given a caption, so saving over a picture keeps the caption it has.
      t.SetFieldValues("CAPTION", DefaultCaption(file_name));
    }
    t.SetFieldValues("PICDATE", base::Variant::Date(base::Now()));
    t.SetFieldValues("FILESIZE", FileSizeText(static_cast<int64_t>(picture_bytes.size())));
    t.SetFieldValues("THUMBSIZE", size);
    t.SetFieldValues("CRC", crc);
    t.SetFieldValues("PICTURE", picture_bytes);
    t.SetFieldValues("THUMB", thumb);
    t.Post();
  } catch (...) {
    // The half-filled row is dropped before the error goes on, so that the table is not left with
    // an unposted change.
    CancelPending(t);
    throw;
  }
  return true;
}

// Loads the file through a scroll box that is never shown and stores what its graphic writes out,
// not the file's own bytes. The name passed in serves both as the path and as the row's FILENAME.
bool TMain_F::DatabaseSaveAlbumPicFromFile(const std::string& category, const std::string& file_name) {
  imaging::TImageScrollBox view(this);
  view.setVisible(false);
  view.LoadFromFile(file_name, 0);
  base::TMemoryStream bytes;
  view.Graphic().SaveToStream(bytes);
  const std::string data(reinterpret_cast<const char*>(bytes.Memory()), bytes.Bytes().size());
  return DatabaseSaveAlbumPicFromImage(category, file_name, data, imaging::ToQImage(view.Graphic()));
}

}  // namespace editor
