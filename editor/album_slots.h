// The two album slots of the main window and the album passwords of a run.
//
//   slot 1  AlbumDB   AlbumThumbTable   AlbumCategoryTable   the album shown,
//           the source of a transfer, the album dialog's and the viewer's
//   slot 2  AlbumDB2  AlbumThumbTable2  AlbumCategoryTable2  the destination
//           of a transfer, the album being repaired, compressed or made
//           into a slide show
//
// A slot is open when its database is connected and both tables are
// active. It is pointed at another file only while disconnected.
//
// Album identity: two names denote one album exactly when they resolve to
// the same file (base::SameFile); the password cache keys albums by their
// canonical path. Letter case is never folded: on Linux "A.alb" and
// "a.alb" are two albums.
//
// Passwords are lower-cased by the plain rule (A-Z only) and at most 20
// characters. The cache lives in memory only, is never written, logged or
// shown, and every entry is wiped when it is removed or the cache is freed.
// It also tries a remembered password on other albums: a convenience, since
// the check is local to the album file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/database/database.h"
#include "engine/dataset/solo_table.h"

namespace editor {

struct APassList {
  APassList(std::string file_name, std::string password);
  ~APassList();
  APassList(const APassList&) = delete;
  APassList& operator=(const APassList&) = delete;

  std::string FileName;  // canonical path of the album
  std::string Password;  // lower-case, at most 20 characters
};

class TAlbumPasswordCache {
 public:
  // Entries never move in memory (a move of a short string would leave an
  // unwiped copy of the secret behind).
  using Entries = std::vector<std::unique_ptr<APassList>>;

  void Add(const std::string& file_name, const std::string& password);
  void Remove(size_t index);
  void Clear() { entries_.clear(); }
  size_t Count() const { return entries_.size(); }
  const APassList& Entry(size_t index) const { return *entries_.at(index); }

 private:
  Entries entries_;
};

// What the album routines ask of the screen.
class TAlbumPrompts {
 public:
  enum class Box { Plain, Info };  // the plain message box / ShowInfo
  virtual ~TAlbumPrompts() = default;
  virtual void Message(Box box, const std::string& text) = 0;
  // The password dialog with that caption; false when it was cancelled,
  // else the typed text in `password`.
  virtual bool AskPassword(const std::string& caption, std::string& password) = 0;
};

struct TAlbumSlot {
  explicit TAlbumSlot(const std::string& database_name);
  ~TAlbumSlot();
  TAlbumSlot(const TAlbumSlot&) = delete;
  TAlbumSlot& operator=(const TAlbumSlot&) = delete;

  bool IsOpen() const;
  // Both tables closed, then the database disconnected; errors ignored.
  void Close();

  engine::TSoloDatabase DB;  // before the tables: the tables go first
  engine::TSoloTable ThumbTable;
  engine::TSoloTable CategoryTable;
};

class TAlbumSlots {
 public:
  explicit TAlbumSlots(TAlbumPrompts& prompts);

  // True when the album is open in the slot afterwards. Engine errors never
  // leave them; a cancelled password prompt gives False without a message.
  bool AlbumOpen(const std::string& file_name);
  bool AlbumOpen2(const std::string& file_name);
  // In slot 1: empties PICTURE, THUMB and NOTES of the row (CATEGORY and
  // FILENAME compared ignoring case), posts, then deletes it. Errors ignored.
  void AlbumDeletePicture(const std::string& category, const std::string& file_name);

  TAlbumSlot Slot1{"AlbumDB"};
  TAlbumSlot Slot2{"AlbumDB2"};
  TAlbumPasswordCache AlbumPasswordCache;

 private:
  bool Open(TAlbumSlot& slot, const std::string& file_name, bool second);
  void ConnectEncrypted(TAlbumSlot& slot, bool second);
  bool TryPassword(TAlbumSlot& slot, const std::string& password);

  TAlbumPrompts& prompts_;
};

// The cache key of an album file.
std::string AlbumKey(const std::string& file_name);

}  // namespace editor
