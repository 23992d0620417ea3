// What the editor's own dialogs share: their look, the rows of the album and
// folder dialogs (a path with its button, the category list with its three
// buttons, the notes page, the buttons below) and the category choice check
// of their rename and delete buttons.
#pragma once

#include <initializer_list>
#include <string>

#include "editor/album_slots.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/page_control.h"

class QBoxLayout;
class QFormLayout;

namespace editor {

// DESC as the dialogs store it: empty text for notes of blanks only.
std::string StoredNotes(const std::string& text);

// Caption, single border, the system menu only, the client size, Arial of
// 11 pixels.
void SetDialogLook(ui::Form& form, const std::string& caption, int width, int height);

// A path edit with its button beside it. The edit sets no limit of its own:
// an edit would cut a longer path chosen in a file dialog, which might then
// name another folder; the check of OK refuses it instead.
ui::Edit* AddPathRow(QFormLayout& form, QWidget* page, const char* label,
                     const std::string& button_caption, ui::Button*& button);

struct TCategoryControls {
  ui::ListBox* List;
  ui::Button* New;
  ui::Button* Modify;
  ui::Button* Delete;
};
// The sorted list and its buttons "New..", "Modify..", "Delete".
TCategoryControls AddCategoryRow(QFormLayout& form, QWidget* page);

// A page "Notes" holding one memo.
ui::Memo* AddNotesPage(ui::PageControl& pages);

// Buttons in a row at the right end of the layout.
void AddButtonRow(QBoxLayout& layout, std::initializer_list<ui::Button*> buttons);

// False, after "No categories to <verb>." or "Please select category to
// <verb>.", when the list has no entry or none is selected.
bool CategoryChosen(const ui::ListBox& list, TAlbumPrompts& prompts, const std::string& verb);

// The Yes/No question before a category is deleted; true for Yes.
bool ConfirmCategoryDelete(const std::string& category);

// The check of OK in the album and folder dialogs: name and path trimmed
// in place, a final '/' dropped from a path longer than "/"; true when the
// name is not blank and `exists` holds for the path, otherwise false after
// the message, with the first page in front and the field focused. A path
// longer than `path_limit` bytes (what LOC holds) is refused like a missing
// one: stored, it would be cut.
bool NameAndPathAccepted(ui::Edit& name, ui::Edit& path, ui::PageControl& pages,
                         TAlbumPrompts& prompts, const std::string& no_name,
                         const std::string& bad_path, bool (*exists)(const std::string&),
                         int path_limit);

}  // namespace editor
