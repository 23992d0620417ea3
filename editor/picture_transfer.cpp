/*
 * Copies or moves pictures one at a time from loose files, an attached folder or an album into an
 * album or a folder. For each entry Run has TakePicture collect the details, LoadPicture decode
 * the image into view_, AskDuplicate decide on a match, one of the two store methods write the
 * copy, and DeleteSource remove the original when asked. The steps share one Picture and the image
 * in view_, so their order is fixed. An exception in a step is recorded as that entry's failure
 * and the run goes on; the source is deleted only after its copy is stored.
 */
#include "editor/picture_transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>

#include "editor/picture_records.h"
#include "editor/shared/general_procedures.h"
#include "imaging/dib_types.h"
#include "imaging/formats/bitmap_graphic.h"
#include "imaging/transforms/resample.h"
#include "platform/base/exception.h"
#include "platform/base/format.h"
#include "platform/base/fs.h"
#include "platform/base/stream.h"
#include "platform/base/strings.h"
#include "platform/base/variant.h"

namespace editor {

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string Bytes(const base::TMemoryStream& stream) {
  const std::vector<uint8_t>& b = stream.Bytes();
  return std::string(b.begin(), b.end());
}

std::string Text(const base::Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }

// A new directory entry is durable only once its folder is synced too.
bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// A directory of the same name also blocks a file name.
bool NameTaken(const std::string& path) {
  return base::FileExists(path) || base::DirectoryExists(path);
}

std::string ThumbSizeText(int w, int h) { return base::IntToStr(w) + "x" + base::IntToStr(h); }

// An engine field that cannot take the value must never leave the table in
// edit or insert state for the next picture.
struct PendingGuard {
  engine::TSoloTable& table;
  // Set once Post has succeeded; until then leaving the scope cancels the open edit or insert.
  bool done = false;
  ~PendingGuard() {
    if (!done) CancelPending(table);
  }
};

}  // namespace

std::string PictureExtension(const std::string& file_name) {
  const std::string ext = base::ExtractFileExt(file_name);
  // The length includes the dot, so one to eight letters or digits may follow it. The result keeps
  // the dot, and an empty result means no usable extension.
  if (ext.size() < 2 || ext.size() > 9) return "";
  for (size_t i = 1; i < ext.size(); ++i)
    if (!IsAsciiAlnum(ext[i])) return "";
  return ext;
}

std::string SafeFileNameComponent(const std::string& name) {
  // Both kinds of slash end a folder part, so "x/y\a.jpg" gives "a.jpg". A name ending in a slash
  // gives an empty result, which makes FreeFolderName choose a number.
  const size_t cut = name.find_last_of("/\\");
  std::string part;
  for (size_t i = cut == std::string::npos ? 0 : cut + 1; i < name.size(); ++i) {
    // Without the unsigned cast, UTF-8 bytes above 0x7F would be negative where char is signed and
    // would be dropped as control characters.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x20 && c != 0x7F) part += static_cast<char>(c);
  }
  if (part == "." || part == "..") return "";
  return part;
}

std::string RenderThumbnail(const imaging::TDibGraphic& picture, int width, int height) {
  imaging::TResizeTransform stretch;
  stretch.Width = width;
  stretch.Height = height;
  stretch.ChangeFormat = true;
  stretch.DestFormat = imaging::ifTrueColor;
  imaging::TBitmapGraphic thumb;
  stretch.ApplyOnDest(picture, thumb);
  base::TMemoryStream bytes;
  thumb.SaveToStream(bytes);
  return Bytes(bytes);
}

// Everything known about one entry on its way through Run. The store methods move the large byte
// strings out, so after them only the small fields, such as the source path and category that
// DeleteSource needs, still hold their values.
struct TPictureTransfer::Picture {
  std::string source_path;  // full path of a file, or the FILENAME of an album row
  std::string name;         // the destination name
  std::string source_category;
  std::string caption;
  std::string notes;
  base::TDateTime date = 0;
  std::string size_text;
  int crc = 0;
  std::string picture_bytes;
  std::string thumb_bytes;
};

TPictureTransfer::TPictureTransfer(TAlbumSlots& album_slots, TProgramDatabase& db) : slots_(album_slots), db_(db) {}

TPictureTransfer::~TPictureTransfer() = default;

void TPictureTransfer::Show() {
  if (OnDisplay) OnDisplay(display_);
}

TTransferResult TPictureTransfer::Run(const TTransferRequest& r) {
  TTransferResult result;
  display_ = {};
  const bool to_album = r.DestinationType == kItemAlbum;
  std::string source_location = r.SourceLocation;
  if (r.Source == TTransferSource::Directory) {
    // The folder of the first entry stands for the whole request, both in the display and in the
    // test for an album copied into itself.
    source_location = r.Entries.empty() ? "" : base::ExtractFileDir(r.Entries.front().Name);
    display_.Source = source_location;
  } else if (r.Source == TTransferSource::Album) {
    display_.Source = base::ExtractFileName(r.SourceLocation);
  }
  display_.Destination = to_album ? base::ExtractFileName(r.DestinationLocation)
                                  : r.DestinationLocation + (r.DestinationCategory.empty()
                                                                 ? ""
                                                                 : "/" + r.DestinationCategory);
  display_.Remaining = static_cast<int>(r.Entries.size());
  Show();
  // The source album uses slot 1 and the destination slot 2, so both can be open together. If
  // either does not open, the run ends before any entry is touched.
  if ((r.Source == TTransferSource::Album && !slots_.AlbumOpen(r.SourceLocation)) ||
      (to_album && !slots_.AlbumOpen2(r.DestinationLocation))) {
    result.Opened = false;
    return result;
  }
  view_ = std::make_unique<imaging::TImageScrollBox>();
  // Never when an album is copied into itself.
  const bool check_duplicates =
      r.DuplicateCheck && to_album && !base::SameFile(source_location, r.DestinationLocation);
  for (const TTransferEntry& entry : r.Entries) {
    // Asked only between pictures: one already begun is finished, and copies made so far stay.
    if (OnCancelled && OnCancelled()) {
      result.Cancelled = true;
      break;
    }
    Picture p;
    p.name = r.Source == TTransferSource::Directory ? base::ExtractFileName(entry.Name) : entry.Name;
    try {
      if (!TakePicture(r, entry, p)) {
        result.Failures.push_back({p.name, "The picture was not found."});
      } else {
        display_.Status = "Saving " + base::ExtractFileName(p.source_path);
        Show();
        if (OnProcessMessages) OnProcessMessages();
        LoadPicture(r, p);
        if (p.caption.empty()) p.caption = DefaultCaption(p.source_path);
        // A declined duplicate is neither stored nor deleted from its source.
        if (check_duplicates && !AskDuplicate(r, p)) {
          ++result.Skipped;
        } else {
          if (to_album)
            StoreInAlbum(r, p);
          else
            StoreInFolder(r, p);
          ++display_.Copied;
          ++result.Copied;
          // Comes last so that a failed store, which throws, never reaches it. If the deletion
          // itself throws, the entry is listed as a failure although its copy still counts.
          DeleteSource(r, p);
        }
      }
    } catch (const std::exception& e) {
      result.Failures.push_back({p.name, e.what()});
    } catch (...) {
      result.Failures.push_back({p.name, "Unknown error."});
    }
    --display_.Remaining;
    Show();
    try {
      view_->Clear();
    } catch (...) {
    }
  }
  view_.reset();
  if (to_album) slots_.Slot2.Close();
  return result;
}

bool TPictureTransfer::TakePicture(const TTransferRequest& r, const TTransferEntry& entry, Picture& p) {
  display_.FileName = p.name;
  display_.CreateDate.clear();
  display_.FileSize.clear();
  if (r.Source == TTransferSource::Album) {
    p.source_path = entry.Name;
    p.source_category = entry.Folder;
    engine::TSoloTable& t = slots_.Slot1.ThumbTable;
    // An album picture is identified by category and file name together; the same name may occur
    // in several categories.
    if (!t.Locate("CATEGORY;FILENAME", base::Variant::Array({entry.Folder, entry.Name}),
                  data::loCaseInsensitive))
      return false;
    display_.FileName = Text(t.FieldValues("CAPTION"));
    const base::Variant date = t.FieldValues("PICDATE");
    if (!date.IsNull()) p.date = date.AsDateTime();
    display_.CreateDate = base::DateToStr(p.date);
    p.size_text = base::Trim(Text(t.FieldValues("FILESIZE")));
    display_.FileSize = p.size_text;
    const base::Variant crc = t.FieldValues("CRC");
    // Null, zero and negative values leave the checksum at 0.
    if (!crc.IsNull() && crc.AsInteger() > 0) p.crc = crc.AsInteger();
    p.picture_bytes = Text(t.FieldValues("PICTURE"));
    p.thumb_bytes = Text(t.FieldValues("THUMB"));
    p.caption = Text(t.FieldValues("CAPTION"));
    p.notes = Text(t.FieldValues("NOTES"));
    return true;
  }
  if (r.Source == TTransferSource::Directory) {
    p.source_path = entry.Name;
  } else {
    // An empty Folder means the attached folder itself: "/pics/Holiday" with "Beach" and "a.jpg"
    // gives "/pics/Holiday/Beach/a.jpg", without "Beach" it gives "/pics/Holiday/a.jpg".
    p.source_path = base::IncludeTrailingSlash(r.SourceLocation) +
                    (entry.Folder.empty() ? "" : entry.Folder + "/") + entry.Name;
    display_.Source = base::ExtractFilePath(p.source_path);
  }
  int64_t size = 0;
  if (!GetFileDateTime(p.source_path, p.date, size) || base::DirectoryExists(p.source_path))
    return false;
  p.size_text = FileSizeText(size);
  display_.FileSize = p.size_text;
  display_.CreateDate = base::DateToStr(p.date);
  if (r.Source == TTransferSource::AttachedFolder) {
    try {
      engine::TSoloTable& thumbs = db_.Thumbstable;
      // The row found is compared with the path once more, exactly, before its caption and notes
      // are used. They are extras, so an error in the cache leaves them empty and the transfer
      // goes on.
      if (thumbs.Locate("FILENAME", p.source_path, 0) &&
          thumbs.FieldByName("FILENAME").AsString() == p.source_path) {
        p.caption = Text(thumbs.FieldValues("CAPTION"));
        p.notes = Text(thumbs.FieldValues("NOTES"));
      }
    } catch (...) {
    }
  }
  return true;
}

void TPictureTransfer::LoadPicture(const TTransferRequest& r, Picture& p) {
  if (r.Source == TTransferSource::Album) {
    // The row holds bare bytes, so the extension of its name selects the reader; without a usable
    // one the picture fails here, before anything is stored.
    const std::string ext = PictureExtension(p.source_path);
    if (ext.empty()) throw imaging::EDedaravuError("Unknown picture file extension.");
    base::TMemoryStream stream(std::vector<uint8_t>(p.picture_bytes.begin(), p.picture_bytes.end()));
    view_->LoadFromStreamByExtension(stream, ext, 0);
    // A thumbnail stored in the row is carried over; one is rendered only when the row has none.
    if (p.thumb_bytes.empty())
      p.thumb_bytes = RenderThumbnail(view_->Graphic(), r.ThumbWidth, r.ThumbHeight);
    return;
  }
  view_->LoadFromFile(p.source_path, 0);
  if (r.DestinationType == kItemAlbum) {
    base::TMemoryStream stream;
    // An album receives the decoded picture saved to a stream, not the file's own bytes, and the
    // checksum is taken over what will be stored. A folder destination needs neither.
    view_->Graphic().SaveToStream(stream);
    p.picture_bytes = Bytes(stream);
    p.crc = StringCRC16(p.picture_bytes);
  }
  p.thumb_bytes = RenderThumbnail(view_->Graphic(), r.ThumbWidth, r.ThumbHeight);
}

bool TPictureTransfer::AskDuplicate(const TTransferRequest&, Picture& p) {
  engine::TSoloTable& t = slots_.Slot2.ThumbTable;
  // A match needs both the same size text and the same checksum. Without one the answer is true,
  // store it, and nobody is asked.
  if (!t.Locate("FILESIZE;CRC", base::Variant::Array({p.size_text, p.crc}), data::loCaseInsensitive))
    return true;
  TDuplicateQuestion q;
  const imaging::TDibGraphic& picture = view_->Graphic();
  // The longer side decides the fit: 800 x 600 fits the width, 600 x 800 and square pictures fit
  // the height.
  q.Zoom = picture.Width() > picture.Height() ? imaging::zmFitWidth : imaging::zmFitHeight;
  q.NewImageText = "New Image : " + base::ExtractFileName(p.source_path);
  const std::string category = Text(t.FieldValues("CATEGORY"));
  const std::string file_name = Text(t.FieldValues("FILENAME"));
  q.ExistingImageText = category.empty() ? "Existing Image : " + file_name
                                         : "Existing Image : (" + category + ") " + file_name;
  q.ExistingPicture = Text(t.FieldValues("PICTURE"));
  q.ExistingExtension = PictureExtension(file_name);
  // Points at the image held by view_, which Run clears after each entry, so the handler must not
  // keep it.
  q.NewPicture = &picture;
  q.NewExtension = PictureExtension(p.source_path);
  if (OnProcessMessages) OnProcessMessages();
  // Without a handler a duplicate is skipped.
  return OnDuplicate && OnDuplicate(q);
}

// Expects the folder with its closing slash, since the name is simply appended. A free name is
// kept; otherwise a number replaces it: with "a.jpg" and "1.jpg" present, "a.jpg" becomes "2.jpg".
std::string TPictureTransfer::FreeFolderName(const std::string& folder, const std::string& name) const {
  const std::string safe = SafeFileNameComponent(name);
  if (!safe.empty() && !NameTaken(folder + safe)) return safe;
  const std::string ext = PictureExtension(safe.empty() ? name : safe);
  for (int64_t n = 1;; ++n) {
    const std::string numbered = std::to_string(n) + ext;
    if (!NameTaken(folder + numbered)) return numbered;
  }
}

// Names need to be unique only within their category, compared without regard to letter case. Each
// test moves the table's cursor, so StoreInAlbum settles the name before it appends the row.
std::string TPictureTransfer::FreeAlbumName(const std::string& category, const std::string& name) {
  engine::TSoloTable& t = slots_.Slot2.ThumbTable;
  auto taken = [&](const std::string& n) {
    return t.Locate("CATEGORY;FILENAME", base::Variant::Array({category, n}), data::loCaseInsensitive);
  };
  if (!taken(name)) return name;
  const std::string ext = base::ExtractFileExt(name);
  for (int64_t n = 1;; ++n) {
    const std::string numbered = std::to_string(n) + ext;
    if (!taken(numbered)) return numbered;
  }
}

// The fields an album row and a thumbnail cache row share.
void TPictureTransfer::SetRowFields(engine::TSoloTable& t, const TTransferRequest& r, Picture& p) {
  // A date of 0 counts as unknown and leaves the field alone, as empty notes do below.
  if (p.date != 0) t.SetFieldValues("PICDATE", base::Variant::Date(p.date));
  t.SetFieldValues("FILESIZE", p.size_text);
  t.SetFieldValues("THUMBSIZE", ThumbSizeText(r.ThumbWidth, r.ThumbHeight));
  t.SetFieldValues("CAPTION", p.caption);
  t.SetFieldValues("CRC", p.crc);
  // Moves the thumbnail out of the Picture, so this can run only once for each.
  t.SetFieldValues("THUMB", std::move(p.thumb_bytes));
  if (!p.notes.empty()) t.SetFieldValues("NOTES", p.notes);
}

void TPictureTransfer::StoreInFolder(const TTransferRequest& r, Picture& p) {
  const std::string folder = base::IncludeTrailingSlash(
      r.DestinationLocation + (r.DestinationCategory.empty() ? "" : "/" + r.DestinationCategory));
  p.name = FreeFolderName(folder, p.name);
  const std::string path = folder + p.name;
  view_->SaveToFile(path);
  // Throwing here keeps a move from deleting its source while the new directory entry may still be
  // lost in a crash.
  if (!SyncFolder(folder)) throw base::EFOpenError("Cannot sync folder " + base::Quoted(folder) + ".");
  // Follows the save, because writing the file sets its time to now.
  SetFileDateTime(path, p.date);
  engine::TSoloTable& thumbs = db_.Thumbstable;
  try {
    // Stands inside the try so that the pending row is cancelled before the handler swallows the
    // error; the file is already written and the copy still counts.
    PendingGuard guard{thumbs};
    if (thumbs.Locate("FILENAME", path, 0) && thumbs.FieldByName("FILENAME").AsString() == path) {
      thumbs.Edit();
    } else {
      thumbs.Append();
      thumbs.SetFieldValues("FILENAME", path);
    }
    SetRowFields(thumbs, r, p);
    thumbs.Post();
    guard.done = true;
  } catch (...) {
    // The cache row is rebuilt when the thumbnail is next shown.
  }
}

void TPictureTransfer::StoreInAlbum(const TTransferRequest& r, Picture& p) {
  engine::TSoloTable& t = slots_.Slot2.ThumbTable;
  p.name = FreeAlbumName(r.DestinationCategory, p.name);
  // No catch here, unlike the cache row: the guard cancels the half-filled row and the error
  // travels on to Run.
  PendingGuard guard{t};
  t.Append();
  t.SetFieldValues("FILENAME", p.name);
  if (!r.DestinationCategory.empty()) t.SetFieldValues("CATEGORY", r.DestinationCategory);
  // The bytes are handed over: a photo is never copied into the record.
  t.SetFieldValues("PICTURE", std::move(p.picture_bytes));
  SetRowFields(t, r, p);
  t.Post();
  // Set before the flush, since a posted row has nothing left to cancel even if flushing throws.
  guard.done = true;
  // A posted record waits in the table's write log; only a flush (which
  // also syncs the container) makes it survive a crash.
  slots_.Slot2.DB.Flush();
}

void TPictureTransfer::DeleteSource(const TTransferRequest& r, const Picture& p) {
  if (!r.DeleteSource) return;
  switch (r.Source) {
    case TTransferSource::Directory:
      base::DeleteFile(p.source_path);
      break;
    // An attached folder's picture is deleted through the callback; when none is set, the source
    // stays.
    case TTransferSource::AttachedFolder:
      if (DeleteFolderPicture) DeleteFolderPicture(p.source_path);
      break;
    case TTransferSource::Album:
      slots_.AlbumDeletePicture(p.source_category, p.source_path);
      try {
        // The copy is already stored by now, so a failed flush of the deletion does not turn the
        // entry into a failure.
        slots_.Slot1.DB.Flush();
      } catch (...) {
      }
      break;
  }
}

}  // namespace editor
