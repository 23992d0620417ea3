/*
 * Builds and runs a small modal dialog that asks for one line of text. The base class holds all
 * the behaviour, and the derived dialogs only supply caption, length limit, label and the message
 * for a blank name. Each change of the text decides whether OK is enabled, and Enter takes the
 * same road as the button. The caller reads the result from the tag and then the name from the
 * edit, which outlives the closing.
 */
#include "editor/name_dialogs.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/item_dialogs.h"
#include "platform/base/strings.h"
#include "platform/ui/input_events.h"

namespace editor {

namespace {

constexpr const char* kNameMissing = "Name must be completed before saving.";

}  // namespace

TNameInput_F::TNameInput_F(QWidget* owner, TAlbumPrompts& prompts, const std::string& caption,
                           int max_length, const std::string& label, std::string empty_message)
    : ui::Form(owner), prompts_(prompts), empty_message_(std::move(empty_message)) {
  SetCaption(caption);
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  auto* layout = new QVBoxLayout(this);
  Label1 = new ui::Label(this, label);
  Label1->setWordWrap(true);
  // A dialog without a label text hides the label instead of leaving an empty line.
  Label1->setVisible(!label.empty());
  layout->addWidget(Label1);
  Name_T = new ui::Edit(this);
  Name_T->SetMaxLength(max_length);
  Name_T->OnChange = [this](ui::Edit*) { Name_TChange(); };
  ui::Events(Name_T).OnKeyPress = [this](QWidget*, char& key) { Name_TKeyPress(key); };
  layout->addWidget(Name_T);
  ok_B = new ui::Button(this, "&OK");
  Cancel_B = new ui::Button(this, "&Cancel");
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  AddButtonRow(*layout, {ok_B, Cancel_B});
  OnActivate = [this](ui::Form*) { FormActivate(); };
}

void TNameInput_F::FormActivate() {
  SetTag(0);
  // Called by hand because the text may not have changed since the last showing, and OK must match
  // it from the start.
  Name_TChange();
  if (!Name_T->Text().empty()) Name_T->SelectAll();
  Name_T->setFocus();
}

void TNameInput_F::Name_TChange() { ok_B->setEnabled(!base::Trim(Name_T->Text()).empty()); }

void TNameInput_F::Name_TKeyPress(char& key) {
  if (key != '\r') return;
  // The key is used up even while OK is disabled.
  key = 0;
  if (ok_B->isEnabled()) ok_BClick();
}

void TNameInput_F::ok_BClick() {
  // The trimmed text goes back into the edit because Name() reads it from there: "  Cats " is
  // returned as "Cats". The test below still matters, since this method can be called without the
  // button.
  Name_T->SetText(base::Trim(Name_T->Text()));
  if (Name_T->Text().empty()) {
    prompts_.Message(TAlbumPrompts::Box::Info, empty_message_);
    Name_T->setFocus();
    return;
  }
  SetTag(1);
  Close();
}

void TNameInput_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

TNewAlbumCategory_F::TNewAlbumCategory_F(QWidget* owner, TAlbumPrompts& prompts)
    : TNameInput_F(owner, prompts, "New Category", 20,
                   "Categories are displayed as tabs when viewing thumbs. Categories are displayed "
                   "only when they contain pictures.",
                   kNameMissing) {}

TNewFolderCategory_F::TNewFolderCategory_F(QWidget* owner, TAlbumPrompts& prompts)
    : TNameInput_F(owner, prompts, "New Category", 20,
                   "Categories are displayed as tabs when viewing thumbs. Categories are displayed "
                   "only when they contain pictures. A directory for this category will be "
                   "created under the folder path.",
                   kNameMissing) {}

// The empty label hides Label1, and 20 characters is the limit until the caller sets another.
TSingleInput_F::TSingleInput_F(QWidget* owner, TAlbumPrompts& prompts)
    : TNameInput_F(owner, prompts, "", 20, "", "please complete input before saving.") {}

}  // namespace editor
