// The maintenance commands of the Tools menu (repair an album, compress an
// album, compress the thumbnail cache) and the progress the engine reports
// during them, shown in the status bar.
//
// Status bar: panel 0 names the step under way, panel 1 shows the progress
// ("42% completed"; empty at 0 and at 100); both are emptied when a command
// ends. The album commands work in slot 2 and leave both slots disconnected
// and the pages empty; the cache compression leaves the program database
// open as it found it.
//
// The cache compression deletes a row only when the picture's folder exists
// and the file does not: a row of a picture on an unmounted volume or an
// unreachable network share holds the user's caption and notes and is kept.
#pragma once

#include <string>

#include "editor/album_slots.h"
#include "editor/program_database.h"

namespace editor {

// What the commands need of the main window.
class TMaintenanceHost {
 public:
  virtual ~TMaintenanceHost() = default;
  // The open dialog ("Album|*.alb", default extension "alb", starting in the
  // program folder); false when cancelled.
  virtual bool ChooseAlbum(std::string& file_name) = 0;
  virtual void SetPanel(int panel, const std::string& text) = 0;
  virtual void ProcessMessages() = 0;
  virtual void ShowInfo(const std::string& text) = 0;
  virtual void SetBusy(bool busy) = 0;
  // The thumbnail pages emptied and the navigation list's selection removed.
  virtual void ClearPagesAndSelection() = 0;
};

// "%0.0f" of the percentage followed by "% completed".
std::string ProgressText(double percent_done);

class TAlbumMaintenance {
 public:
  // Makes AlbumDBProgress the progress handler of THUMBSDB, AlbumDB and
  // AlbumDB2.
  TAlbumMaintenance(TAlbumSlots& slots, TProgramDatabase& db, TMaintenanceHost& host);

  void MMenuRepairAlbum1Click();
  void Menu_CompressAlbumClick();
  void Menu_CompressLocalAbum1Click();
  // Never cancels.
  void AlbumDBProgress(double percent_done);

 private:
  void EndCommand();
  void RemoveVanishedThumbs();

  TAlbumSlots& slots_;
  TProgramDatabase& db_;
  TMaintenanceHost& host_;
};

}  // namespace editor
