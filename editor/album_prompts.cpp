/*
 * Puts the album routines' messages and password question on the screen, taking Tag 1 from the
 * modal dialog as OK.
 */
#include "editor/album_prompts.h"

#include "editor/shared/ui_procedures.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

namespace editor {

void TFormAlbumPrompts::Message(Box box, const std::string& text) {
  if (box == Box::Info) {
    ShowInfo(text);
  } else {
    ui::MessageBox(text);
  }
}

bool TFormAlbumPrompts::AskPassword(const std::string& caption, std::string& password) {
  dialog_.SetCaption(caption);
  CenterFormOver(dialog_, main_);
  ui::App().ProcessMessages();
  dialog_.ShowModal();
  ui::App().ProcessMessages();
  const bool ok = dialog_.Tag() == 1;
  if (ok) password = dialog_.Password_T->Text();
  // Done after a cancel too, so the reused dialog does not carry this text into its next prompt.
  dialog_.Password_T->SetText("");
  return ok;
}

}  // namespace editor
