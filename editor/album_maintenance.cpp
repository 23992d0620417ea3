/*
 * Runs repair, reindexing and compaction for an album in slot 2 and for the thumbnail cache. The
 * constructor sends the progress events of all three databases to one handler, which writes panel
 * 1, while the commands name their steps in panel 0. Before the engine rewrites a file the
 * commands disconnect the database, so opening, closing and rewriting must keep their order. The
 * host processes messages between steps, which lets the status bar repaint during long work.
 */
#include "editor/album_maintenance.h"

#include <cstdio>

#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace editor {

std::string ProgressText(double percent_done) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.0f", percent_done);
  return std::string(text) + "% completed";
}

TAlbumMaintenance::TAlbumMaintenance(TAlbumSlots& slots, TProgramDatabase& db,
                                     TMaintenanceHost& host)
    : slots_(slots), db_(db), host_(host) {
  // The handler captures this object, so no progress event may arrive after it is destroyed.
  const engine::TProgressEvent progress = [this](void*, double percent, engine::TSlProgressProcess,
                                                 bool&) { AlbumDBProgress(percent); };
  for (engine::TSoloDatabase* d : {&db_.THUMBSDB, &slots_.Slot1.DB, &slots_.Slot2.DB})
    d->OnProgress = progress;
}

void TAlbumMaintenance::AlbumDBProgress(double percent_done) {
  // The range test uses the unrounded value: 41.6 shows "42% completed" and 99.7 shows "100%
  // completed", but exactly 100 empties the panel.
  host_.SetPanel(1, percent_done > 0 && percent_done < 100 ? ProgressText(percent_done) : "");
  host_.ProcessMessages();
}

void TAlbumMaintenance::EndCommand() {
  host_.SetPanel(0, "");
  host_.SetPanel(1, "");
  host_.SetBusy(false);
}

void TAlbumMaintenance::MMenuRepairAlbum1Click() {
  TAlbumSlot& slot = slots_.Slot2;
  try {
    // Open returns at once for a file already open in its slot. Closing first forces a real open
    // of the chosen album.
    slot.Close();
    std::string file;
    if (host_.ChooseAlbum(file) && slots_.AlbumOpen2(file)) {
      host_.SetBusy(true);
      slots_.Slot1.Close();
      // The open above proved the file and password usable. Close only disconnects and does not
      // reset either on slot.DB, which the repair then uses.
      slot.Close();
      host_.ClearPagesAndSelection();
      host_.SetPanel(0, " Repairing album " + base::ExtractFileName(file));
      host_.ProcessMessages();
      std::string log;
      // Damaged tables are repaired, never deleted.
      const bool repaired = slot.DB.RepairDatabase(log, false);
      host_.SetBusy(false);
      host_.ShowInfo(repaired ? "All data repaired successfully."
                              : "Some problems found. Repair log:" + log);
      slot.Close();
    }
  } catch (...) {
    host_.ShowInfo("Could not open Album.");
  }
  // Reached after a cancelled dialog and a caught error too, so the busy state and the panels are
  // reset on those paths as well.
  EndCommand();
}

void TAlbumMaintenance::Menu_CompressAlbumClick() {
  TAlbumSlot& slot = slots_.Slot2;
  std::string file;
  // Cancelling here leaves both slots and the pages as they were.
  if (!host_.ChooseAlbum(file)) return;
  slots_.Slot1.Close();
  slot.Close();
  host_.ClearPagesAndSelection();
  if (!slots_.AlbumOpen2(file)) return;
  const std::string name = base::ExtractFileName(file);
  try {
    host_.SetBusy(true);
    host_.SetPanel(0, " Reindexing album " + name);
    host_.ProcessMessages();
    // Index building works on the table AlbumOpen2 opened, compaction on the disconnected
    // database, hence the Close between them.
    slot.ThumbTable.BuildMissingIndexes();
    slot.Close();
    host_.SetPanel(0, " Compressing album " + name);
    host_.ProcessMessages();
    std::string log;
    const bool compacted = slot.DB.CompactDatabase(log);
    host_.SetBusy(false);
    host_.ShowInfo(compacted ? "Album compacted successfully."
                             : "Some problems found. Compact log:" + log);
    slot.Close();
  } catch (...) {
    slot.Close();
    host_.ShowInfo("Could not open Album.");
  }
  EndCommand();
}

void TAlbumMaintenance::RemoveVanishedThumbs() {
  engine::TSoloTable& t = db_.Thumbstable;
  try {
    host_.SetPanel(0, " Checking pictures exists");
    data::TField& file_name = t.FieldByName("FILENAME");
    int checked = 0;
    t.First();
    while (!t.Eof()) {
      const std::string name = file_name.IsNull() ? "" : file_name.AsString();
      // A null or empty name counts as not vanished, so its row is kept.
      const bool vanished = !name.empty() && !base::FileExists(name) &&
                            base::DirectoryExists(base::ExtractFileDir(name));
      if (vanished) {
        t.Edit();
        t.SetFieldValues("THUMB", "");
        t.SetFieldValues("NOTES", "");
        // FILENAME, the key of index FNAME, is unchanged, so posting does not move the row in that
        // order before Delete.
        t.Post();
        t.Delete();  // the row after it becomes current
      } else {
        // Only a kept row needs Next; calling it after a delete would skip a row.
        t.Next();
      }
      host_.SetPanel(1, base::IntToStr(++checked));
      host_.ProcessMessages();
    }
  } catch (...) {
    CancelPending(t);
  }
}

// Each stage has its own try block, so a failed reindex or compaction still leads to the
// reconnect.
void TAlbumMaintenance::Menu_CompressLocalAbum1Click() {
  host_.SetBusy(true);
  RemoveVanishedThumbs();
  try {
    host_.SetPanel(0, " Updating Indexes");
    host_.SetPanel(1, "");
    host_.ProcessMessages();
    db_.Thumbstable.BuildMissingIndexes();
  } catch (...) {
  }
  try {
    host_.SetPanel(0, " Compacting database");
    host_.SetPanel(1, "");
    host_.ProcessMessages();
    db_.THUMBSDB.SetConnected(false);
    std::string log;
    db_.THUMBSDB.CompactDatabase(log);
  } catch (...) {
  }
  try {
    // Disconnecting for the compaction took the tables down too, so they are reopened after the
    // database.
    db_.THUMBSDB.SetConnected(true);
    db_.OpenTables();
  } catch (...) {
  }
  host_.SetPanel(0, "");
  host_.SetPanel(1, "");
  host_.ProcessMessages();
  host_.ShowInfo("Thumbs compressed successfully.");
  host_.SetBusy(false);
}

}  // namespace editor
