// The player's show window: on its first tick it opens the album joined to
// its own executable (read-only, asking for an encrypted album's password
// until it is right or cancelled), loads and sorts the picture list from
// PICTURES, and shows the pictures full screen.
//
// States:
//   Hidden     created, not mapped on the screen (a window shown
//              elsewhere could still cover part of a desktop); activation
//              reads the options and arms the timer at 299 ms
//   First tick the album opened or the program ends without a message;
//              the window is mapped full screen
//   Running / Paused / Options / Closed as the show window's (see
//              editor/slide_show_window.h); OK in the options restarts the
//              program with the new options
#pragma once

#include <functional>
#include <string>

#include "editor/picture_records.h"
#include "editor/slide_show_window.h"
#include "engine/database/database.h"
#include "engine/dataset/solo_table.h"
#include "player/player_options.h"

namespace player {

class TSlideShow_F : public editor::TSlideShowWindow {
 public:
  TSlideShow_F();
  ~TSlideShow_F() override;

  static constexpr int kFirstTickInterval = 299;
  // The interval after a failure inside the first tick.
  static constexpr int kFallbackInterval = 6000;

  engine::TSoloDatabase AlbumDB;
  engine::TSoloTable AlbumThumbTable;
  editor::TPictureRecords Records;  // PictureList in display order

  std::string PlayerOptions;
  TPlayerOptions Options;

  // The password of an encrypted album: false when the user cancelled.
  // Unset: the password dialog.
  std::function<bool(std::string& password)> AskPassword;
  // F1..F12: the options dialog, shown modally. Unset: nothing is shown.
  std::function<void()> ShowOptions;
  // The album could not be opened. Unset: the application ends.
  std::function<void()> OnNoAlbum;
  // The file whose album is shown; empty: the running executable.
  std::string AlbumFile;

  void FormCreate();
  void FormActivate();
  void FormClose();
  void ReadOptionalParams();
  bool AlbumOpen();
  void LoadAlbumRecords();
  // Maps the window full screen (once).
  void Reveal();

 protected:
  int Count() const override { return static_cast<int>(Records.PictureList.size()); }
  bool FirstTick() override;
  void ShowEntry(int index) override;
  bool AdviceWanted() override { return Options.ShowAdvice; }
  bool FunctionKey() override;

 private:
  bool ConnectEncrypted();
  bool activated_ = false;
};

}  // namespace player
