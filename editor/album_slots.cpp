/*
 * Opens album files in two independent slots and finds their passwords, asking the user only when
 * no remembered one fits. Open empties the slot, points it at the file, connects it and then opens
 * both tables. Errors while connecting are swallowed, and the database's connected state alone
 * decides what happens next. Both slots share one password cache, so a password typed for one can
 * serve the other.
 */
#include "editor/album_slots.h"

#include "editor/album_schema.h"
#include "editor/program_database.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "storage/crypto/cipher_bytes.h"

namespace editor {

namespace {

constexpr size_t kMaxPassword = 20;

// Holds a secret for a scope and wipes it at the end.
struct WipedString {
  std::string text;
  // Runs on every way out of the scope, including the return after a cancelled prompt.
  ~WipedString() { storage::WipeString(text); }
};

}  // namespace

APassList::APassList(std::string file_name, std::string password)
    : FileName(std::move(file_name)), Password(std::move(password)) {}

APassList::~APassList() { storage::WipeString(Password); }

// Appends without looking for an earlier entry of the same album; lookups use the first match.
void TAlbumPasswordCache::Add(const std::string& file_name, const std::string& password) {
  entries_.push_back(std::make_unique<APassList>(file_name, password.substr(0, kMaxPassword)));
}

void TAlbumPasswordCache::Remove(size_t index) {
  // An index past the end is ignored. Erasing shifts later entries down by one, so a loop must not
  // simply count on; the callers below break at once.
  if (index < entries_.size())
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string AlbumKey(const std::string& file_name) { return base::CanonicalPath(file_name); }

TAlbumSlot::TAlbumSlot(const std::string& database_name) {
  DB.SetName(database_name);
  // The two slots need different database names, because the tables find their connection by name
  // and both slots can be open together.
  DB.SetDatabaseName(database_name);
  ThumbTable.SetDatabaseName(database_name);
  CategoryTable.SetDatabaseName(database_name);
  DefinePicturesTable(ThumbTable);
  DefineCategoryTable(CategoryTable);
}

TAlbumSlot::~TAlbumSlot() { Close(); }

bool TAlbumSlot::IsOpen() const {
  return DB.Connected() && ThumbTable.Active() && CategoryTable.Active();
}

void TAlbumSlot::Close() {
  for (engine::TSoloTable* t : {&ThumbTable, &CategoryTable}) {
    // Each step has its own try block, so one failure does not keep the rest open.
    try {
      t->Close();
    } catch (...) {
    }
  }
  try {
    DB.SetConnected(false);
  } catch (...) {
  }
}

TAlbumSlots::TAlbumSlots(TAlbumPrompts& prompts) : prompts_(prompts) {}

bool TAlbumSlots::AlbumOpen(const std::string& file_name) { return Open(Slot1, file_name, false); }
bool TAlbumSlots::AlbumOpen2(const std::string& file_name) { return Open(Slot2, file_name, true); }

bool TAlbumSlots::Open(TAlbumSlot& slot, const std::string& file_name, bool second) {
  if (file_name.empty()) return false;
  // An album already open is left untouched, whatever spelling of its path is given.
  if (slot.IsOpen() && base::SameFile(slot.DB.DatabaseFileName(), file_name)) return true;
  // From here on the previous album is gone from the slot, even if the new one fails to open.
  slot.Close();
  try {
    slot.DB.SetDatabaseFileName(file_name);
    if (!base::FileExists(file_name)) {
      prompts_.Message(second ? TAlbumPrompts::Box::Info : TAlbumPrompts::Box::Plain,
                       "Could not locate album : " + base::Quoted(file_name));
      return false;
    }
  } catch (...) {
  }
  try {
    if (slot.DB.Encrypted()) {
      ConnectEncrypted(slot, second);
    } else {
      slot.DB.SetConnected(true);
    }
  } catch (...) {
  }
  // A cancelled prompt and a swallowed connection error both end here, without a message.
  if (!slot.DB.Connected()) return false;
  try {
    slot.ThumbTable.Open();
    slot.CategoryTable.Open();
    return true;
  } catch (...) {
    try {
      slot.DB.SetConnected(false);
    } catch (...) {
    }
    slot.Close();
    prompts_.Message(TAlbumPrompts::Box::Plain, "Album failed to open.");
    return false;
  }
}

bool TAlbumSlots::TryPassword(TAlbumSlot& slot, const std::string& password) {
  try {
    slot.DB.SetPassword(password);
    slot.DB.SetConnected(true);
  } catch (...) {
  }
  if (slot.DB.Connected()) return true;
  // A rejected password is not left on the database for later use.
  slot.DB.SetPassword("");
  return false;
}

void TAlbumSlots::ConnectEncrypted(TAlbumSlot& slot, bool second) {
  const std::string key = AlbumKey(slot.DB.DatabaseFileName());
  TAlbumPasswordCache& cache = AlbumPasswordCache;
  if (!second) {
    // The first remembered password of this album, then those of others.
    for (size_t i = 0; i < cache.Count(); ++i) {
      if (cache.Entry(i).FileName != key) continue;
      // A remembered password that no longer opens its own album is forgotten, and the user is
      // asked if no other entry fits.
      if (!TryPassword(slot, cache.Entry(i).Password)) cache.Remove(i);
      break;
    }
    for (size_t i = 0; !slot.DB.Connected() && i < cache.Count(); ++i) {
      if (cache.Entry(i).FileName == key) continue;
      if (TryPassword(slot, cache.Entry(i).Password)) {
        const WipedString password{cache.Entry(i).Password};
        // Filed under this album as well, so its next opening finds the password in the first
        // loop. The new connection ends this loop.
        cache.Add(key, password.text);
      }
    }
  } else {
    // One walk: an entry of this album ends it either way, another album's
    // ends it when it opens this one.
    for (size_t i = 0; i < cache.Count(); ++i) {
      // With entries for albums B, A, C and A being opened, this walk tries B, then A, and never
      // C. Slot 1 would try A, then B, then C. A hit through another album's entry is not added to
      // the cache here.
      if (cache.Entry(i).FileName == key) {
        if (!TryPassword(slot, cache.Entry(i).Password)) cache.Remove(i);
        break;
      }
      if (TryPassword(slot, cache.Entry(i).Password)) break;
    }
  }
  const std::string caption = base::ExtractFileName(slot.DB.DatabaseFileName()) + " Password";
  // Repeats after a wrong password until one connects or the user cancels.
  while (!slot.DB.Connected()) {
    WipedString typed;
    if (!prompts_.AskPassword(caption, typed.text)) return;
    // "Secret" is tried and remembered as "secret".
    const WipedString password{base::LowerCase(typed.text)};
    if (TryPassword(slot, password.text)) cache.Add(key, password.text);
  }
}

void TAlbumSlots::AlbumDeletePicture(const std::string& category, const std::string& file_name) {
  engine::TSoloTable& t = Slot1.ThumbTable;
  try {
    // The values must stand in the same order as the field names given to Locate.
    const base::Variant key = base::Variant::Array({category, file_name});
    if (!t.Locate("CATEGORY;FILENAME", key, data::loCaseInsensitive)) return;
    t.Edit();
    t.SetFieldValues("PICTURE", "");
    t.SetFieldValues("THUMB", "");
    t.SetFieldValues("NOTES", "");
    t.Post();
    // The row is looked up again after posting, so Delete does not depend on where Post left the
    // cursor.
    if (t.Locate("CATEGORY;FILENAME", key, data::loCaseInsensitive)) t.Delete();
  } catch (...) {
    // An error between Edit and Post can leave the row in edit state, which must not linger in the
    // shared table.
    CancelPending(t);
  }
}

}  // namespace editor
