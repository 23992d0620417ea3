// The picture transfer: copies the pictures chosen in the Add Pictures
// dialog into an album or an attached folder, one after the other, on the
// caller's thread. The progress window drives it through the callbacks.
//
// Per picture:
//   1  cancelled?          stop before the picture (the one in hand is
//                          always finished)
//   2  take it             file: size text "%0.2f" kB of 1000 bytes and the
//                          last-write time; album row: its stored values
//   3  load                file: the view reads it by its extension; album
//                          row: the stored bytes by the file name's extension
//   4  bytes               album destination from a file: the picture written
//                          again through its own class; CRC := StringCRC16
//   5  thumbnail           the whole picture stretched onto W x H, BMP bytes
//   6  duplicate question  album destination, check on, another location:
//                          a row with the same FILESIZE;CRC asks Add or Skip
//   7  name rule           a taken name becomes n + ext, n = 1, 2, 3, ...
//   8  store               album: append and post, then the write log
//                          flushed and synced; folder: the file written
//                          atomically and its folder synced, the date set,
//                          the THUMBS row written
//   9  delete source       only after step 8 succeeded: a failed store
//                          never costs the source
//
// A failure of one picture (unreadable, not found, refused by the store) is
// recorded with its name and the next picture follows; the result lists them.
//
// Names from album data are hostile: a folder destination takes only one
// path component of them (no '/', '\', NUL, "." or ".."), else a numbered
// name. Extensions handed to the imaging library's fallback are validated.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/album_schema.h"
#include "editor/album_slots.h"
#include "editor/program_database.h"
#include "imaging/qt/image_scroll_box.h"
#include "platform/base/datetime.h"

namespace editor {

enum class TTransferSource { Directory, AttachedFolder, Album };

// One chosen picture, carried as it was listed (never parsed from a list
// text). Directory: Name is the file's full path, Folder unused. Attached
// folder: Folder is the sub-folder ('' for the folder's own files), Name the
// file name. Album: Folder is the row's CATEGORY ('' for none), Name its
// FILENAME.
struct TTransferEntry {
  std::string Folder;
  std::string Name;
};

struct TTransferRequest {
  TTransferSource Source = TTransferSource::Directory;
  // The attached folder or the album file; unused for a directory source,
  // whose location is the folder of its first entry.
  std::string SourceLocation;
  std::vector<TTransferEntry> Entries;
  int DestinationType = kItemAlbum;  // kItemFolder or kItemAlbum
  std::string DestinationLocation;
  // '' stores without a category, whatever name a category may have.
  std::string DestinationCategory;
  bool DuplicateCheck = false;
  bool DeleteSource = false;
  int ThumbWidth = 80;
  int ThumbHeight = 80;
};

// The texts of the progress window's fields, without their leading blank.
struct TTransferDisplay {
  std::string Source;
  std::string Destination;
  std::string FileName;
  std::string CreateDate;
  std::string FileSize;
  std::string Status;
  int Copied = 0;
  int Remaining = 0;
};

struct TDuplicateQuestion {
  std::string NewImageText;       // "New Image : <name>"
  std::string ExistingImageText;  // "Existing Image : [(<category>) ]<name>"
  imaging::TZoomMode Zoom = imaging::zmFitHeight;
  std::string ExistingPicture;    // the stored bytes
  std::string ExistingExtension;  // validated, '' when the name has none usable
  const imaging::TDibGraphic* NewPicture = nullptr;
  std::string NewExtension;
};

struct TTransferFailure {
  std::string Name;
  std::string Message;
};

struct TTransferResult {
  bool Opened = true;  // false: an album could not be opened, nothing was done
  bool Cancelled = false;
  int Copied = 0;
  int Skipped = 0;
  std::vector<TTransferFailure> Failures;
};

class TPictureTransfer {
 public:
  // album_slots: slot 1 takes an album source, slot 2 the album destination and is
  // closed at the end. db: its THUMBS table (captions of attached-folder
  // pictures, the thumbnail rows of a folder destination).
  TPictureTransfer(TAlbumSlots& album_slots, TProgramDatabase& db);
  ~TPictureTransfer();

  // Each change of the fields.
  std::function<void(const TTransferDisplay&)> OnDisplay;
  // Once per picture, at its " Saving " step, and before a question: the
  // window lets pending events run (a click on Cancel).
  std::function<void()> OnProcessMessages;
  // Asked before each picture.
  std::function<bool()> OnCancelled;
  // True: add the picture all the same. Unset: the duplicate is skipped.
  std::function<bool(const TDuplicateQuestion&)> OnDuplicate;
  // Removes a picture file of an attached folder with its thumbnail cache
  // row (the main window's DatabaseDeleteThumb). Unset: the file stays.
  std::function<void(const std::string& path)> DeleteFolderPicture;

  TTransferResult Run(const TTransferRequest& request);

 private:
  struct Picture;
  bool TakePicture(const TTransferRequest& r, const TTransferEntry& entry, Picture& p);
  void LoadPicture(const TTransferRequest& r, Picture& p);
  bool AskDuplicate(const TTransferRequest& r, Picture& p);
  std::string FreeFolderName(const std::string& folder, const std::string& name) const;
  std::string FreeAlbumName(const std::string& category, const std::string& name);
  void SetRowFields(engine::TSoloTable& t, const TTransferRequest& r, Picture& p);
  void StoreInFolder(const TTransferRequest& r, Picture& p);
  void StoreInAlbum(const TTransferRequest& r, Picture& p);
  void DeleteSource(const TTransferRequest& r, const Picture& p);
  void Show();

  TAlbumSlots& slots_;
  TProgramDatabase& db_;
  std::unique_ptr<imaging::TImageScrollBox> view_;
  TTransferDisplay display_;
};

// The extension of a file name with its dot when it is a dot and 1 to 8
// ASCII letters or digits, else ''.
std::string PictureExtension(const std::string& file_name);

// One path component of a name from album data: the part after its last '/'
// or '\', without control characters; '' when that leaves "", "." or "..".
std::string SafeFileNameComponent(const std::string& name);

// The whole picture stretched onto width x height (the aspect ratio is not
// kept), as the bytes of a BMP file.
std::string RenderThumbnail(const imaging::TDibGraphic& picture, int width, int height);

}  // namespace editor
