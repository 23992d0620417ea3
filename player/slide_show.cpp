/*
 * Runs the player's show from the hidden start to the close. Activation reads the options and arms
 * a short timer; the first tick opens the album, loads the sorted records and maps the window full
 * screen. After that, ShowEntry takes an index into the loaded list and fetches the picture itself
 * from the table, so the table has to stay open as long as pictures are shown. Album errors are
 * caught here and become a return value or a fallback interval.
 */
#include "player/slide_show.h"

#include "editor/album_schema.h"
#include "editor/shared/exe_mod.h"
#include "editor/shared/password_form.h"
#include "platform/base/strings.h"
#include "platform/base/variant.h"
#include "platform/data/dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/screen_cursor.h"
#include "storage/crypto/cipher_bytes.h"

namespace player {

namespace {

// Holds a typed password only as long as the connection needs it.
struct WipedText {
  std::string text;
  // Runs on each way out of the scope, so the text is also wiped when connecting raises or the
  // user cancels.
  ~WipedText() { storage::WipeString(text); }
};

}  // namespace

TSlideShow_F::TSlideShow_F() : editor::TSlideShowWindow(kFirstTickInterval) {
  SetCaption("Tarvel Slide Show");
  AlbumDB.SetName("AlbumDB");
  AlbumDB.SetDatabaseName("AlbumDB");
  AlbumDB.SetReadOnly(true);
  // The table finds its database by this name, which must match the one given to AlbumDB above.
  AlbumThumbTable.SetDatabaseName("AlbumDB");
  editor::DefinePicturesTable(AlbumThumbTable);
  AlbumThumbTable.SetReadOnly(true);
  OnCreate = [this](ui::Form*) { FormCreate(); };
  OnActivate = [this](ui::Form*) { FormActivate(); };
  OnClose = [this](ui::Form*, ui::CloseAction&) { FormClose(); };
}

TSlideShow_F::~TSlideShow_F() {
  // An exception leaving a destructor would end the program, so errors while closing are dropped.
  try {
    AlbumThumbTable.Close();
    AlbumDB.SetConnected(false);
  } catch (...) {
  }
}

void TSlideShow_F::FormCreate() {
  PictureIndex = 0;
  // Shown to the program but never mapped until the album is loaded.
  setAttribute(Qt::WA_DontShowOnScreen, true);
  SetBounds(0, 0, 1, 1);
}

void TSlideShow_F::FormActivate() {
  // Mapping the window on the first tick shows it again; that is no new
  // start of the show.
  if (activated_) return;
  // Set before ProcessMessages below, which could deliver another activation.
  activated_ = true;
  Records.PictureList.clear();
  ui::SetScreenCursor(ui::crNone);
  PictureIndex = -1;
  ClearCaptionBar();
  PlayerOptions = ReadPlayerOptions();
  ReadOptionalParams();
  ui::App().ProcessMessages();
  // Must follow ReadOptionalParams, which sets the interval to the time per picture: 6 seconds
  // would otherwise delay the first tick by 6000 ms instead of 299.
  SlideShowTimer->SetInterval(kFirstTickInterval);
  SlideShowTimer->SetEnabled(true);
}

void TSlideShow_F::ReadOptionalParams() {
  Options = ParsePlayerOptions(PlayerOptions);
  SlideShowTimer->SetInterval(Options.SlideSeconds * 1000);
  Caption_P->setVisible(Options.ShowCaption);
}

// Returns false only when no album could be opened. A later failure, such as one while loading the
// records, sets the fallback interval and still returns true.
bool TSlideShow_F::FirstTick() {
  try {
    AlbumDB.SetDatabaseFileName(AlbumFile.empty() ? editor::ExecutablePath() : AlbumFile);
    if (!AlbumOpen()) {
      if (OnNoAlbum) {
        OnNoAlbum();
      } else {
        ui::App().Terminate();
      }
      return false;
    }
    LoadAlbumRecords();
    // Replaces the short start interval with the time per picture.
    SlideShowTimer->SetInterval(Options.SlideSeconds * 1000);
    PictureIndex = 0;
    Reveal();
  } catch (...) {
    SlideShowTimer->SetInterval(kFallbackInterval);
  }
  return true;
}

void TSlideShow_F::Reveal() {
  const int w = ui::App().ScreenWidth(), h = ui::App().ScreenHeight();
  SlideImage->setGeometry(0, 0, w, h);
  if (testAttribute(Qt::WA_DontShowOnScreen)) {
    // Qt applies this attribute when a widget is shown, so the window is hidden, changed and shown
    // again. A later call finds the attribute cleared and only sets the size.
    QWidget::hide();
    setAttribute(Qt::WA_DontShowOnScreen, false);
    SetBounds(0, 0, w, h);
    showFullScreen();
    activateWindow();
  } else {
    SetBounds(0, 0, w, h);
  }
}

// Asks again after each wrong password and ends with true once connected, or with false when the
// user cancels.
bool TSlideShow_F::ConnectEncrypted() {
  while (!AlbumDB.Connected()) {
    WipedText typed;
    bool given = false;
    if (AskPassword) {
      given = AskPassword(typed.text);
    } else {
      editor::TPassword_F dialog;
      dialog.SetCaption("Password Protection");
      dialog.SetPosition(ui::poDesktopCenter);
      dialog.ShowModal();
      given = dialog.Tag() == 1;
      typed.text = dialog.Password_T->Text();
      dialog.Password_T->SetText("");
    }
    ui::App().ProcessMessages();
    if (!given) return false;
    // The typed text is cut to the dialog's maximum length and put in lower case, so "Rome" and
    // "rome" are the same password.
    WipedText password{
        base::LowerCase(typed.text.substr(0, editor::TPassword_F::kMaxPasswordLength))};
    try {
      AlbumDB.SetPassword(password.text);
      AlbumDB.SetConnected(true);
    } catch (...) {
      // A wrong password: the dialog comes back empty.
    }
    // Takes the rejected password out of the database object before the next attempt.
    if (!AlbumDB.Connected()) AlbumDB.SetPassword("");
  }
  return true;
}

// Connection errors are swallowed, and Connected() decides afterwards whether there is an album.
// Success also needs the table to open; if it does not, the connection is undone.
bool TSlideShow_F::AlbumOpen() {
  try {
    if (!AlbumDB.Encrypted()) {
      try {
        AlbumDB.SetConnected(true);
      } catch (...) {
      }
    } else if (!AlbumDB.Connected() && !ConnectEncrypted()) {
      return false;
    }
  } catch (...) {
    // No album behind the program, or a damaged one.
  }
  if (!AlbumDB.Connected()) return false;
  try {
    AlbumThumbTable.Open();
    return true;
  } catch (...) {
    try {
      AlbumDB.SetConnected(false);
      AlbumThumbTable.Close();
    } catch (...) {
    }
    return false;
  }
}

void TSlideShow_F::LoadAlbumRecords() {
  Records.Clear();
  // Set before the load, which sorts the list by it.
  Records.ThumbSortOrder = Options.SortOrder;
  AlbumThumbTable.First();  // a closed table raises to the caller
  Records.LoadAlbumRecords(AlbumThumbTable, AlbumDB.DatabaseFileName());
}

void TSlideShow_F::ShowEntry(int index) {
  const editor::AList& entry = Records.PictureList.at(static_cast<size_t>(index));
  // The key's values stand in the order of the field names passed to Locate.
  const base::Variant key = base::Variant::Array({entry.Category, entry.FileName});
  // An entry whose record is not found is skipped: neither picture nor caption is drawn for it.
  if (!AlbumThumbTable.Locate("CATEGORY;FILENAME", key, data::loCaseInsensitive)) return;
  const std::string name = AlbumThumbTable.FieldValues("FILENAME").AsString();
  ShowPictureBytes(AlbumThumbTable.FieldValues("PICTURE").AsString(), name);
  if (Options.ShowCaption) ShowCaptionBar(entry, index, Count());
}

bool TSlideShow_F::FunctionKey() {
  // Remembers whether the show was running, so that a paused show is still paused after the
  // options dialog.
  const bool was_running = SlideShowTimer->Enabled();
  SlideShowTimer->SetEnabled(false);
  if (ShowOptions) ShowOptions();
  SlideShowTimer->SetEnabled(was_running);
  return true;
}

void TSlideShow_F::FormClose() {
  ResetWindow();
  Records.Clear();
  try {
    AlbumThumbTable.Close();
    AlbumDB.SetConnected(false);
  } catch (...) {
  }
}

}  // namespace player
