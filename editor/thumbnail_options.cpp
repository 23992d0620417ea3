/*
 * Lets the user edit the thumbnail settings in a modal form and checks the wallpaper path, but
 * writes no setting itself. The constructor builds two pages and wires the buttons; activation
 * then fills the controls from the settings file, except for the size row, which comes from
 * ThumbWidth and ThumbHeight, so these must be set before the form is shown. OK leaves its verdict
 * in the form's Tag and the chosen values in the public controls. The settings object is held by
 * reference and must outlive the form.
 */
#include "editor/thumbnail_options.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <iterator>

#include "editor/shared/ui_procedures.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "platform/ui/dialogs.h"

namespace editor {

// Both sides must match: 100 x 80 gives row 3, while 80 x 100 is not in the table and gives 1.
int ThumbSizeIndex(int width, int height) {
  for (size_t i = 0; i < std::size(kThumbSizes); ++i) {
    if (kThumbSizes[i].Width == width && kThumbSizes[i].Height == height) return static_cast<int>(i);
  }
  return 1;
}

namespace {

// Points `form` at a new, empty row layout inside the box. The constructor reuses one variable for
// all its groups, so the rows of a group must be added before the next call replaces the pointer.
QGroupBox* Group(const char* caption, const char* text, QWidget* parent, QFormLayout*& form) {
  auto* box = new QGroupBox(caption, parent);
  auto* v = new QVBoxLayout(box);
  auto* note = new ui::Label(box, text);
  note->setWordWrap(true);
  v->addWidget(note);
  form = new QFormLayout;
  v->addLayout(form);
  return box;
}

}  // namespace

TThumbnailOptions_F::TThumbnailOptions_F(QWidget* owner, const TSettingsFile& settings)
    : ui::Form(owner), settings_(settings) {
  SetCaption("Thumbnail Options");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetClientWidth(384);
  SetClientHeight(380);
  QFont arial("Arial");
  arial.setPixelSize(11);
  SetFont(arial);

  auto* layout = new QVBoxLayout(this);
  PageControl1 = new ui::PageControl(this);
  layout->addWidget(PageControl1, 1);

  QWidget* general = PageControl1->AddPage("General");
  auto* gv = new QVBoxLayout(general);
  QFormLayout* form = nullptr;
  gv->addWidget(Group("Thumbnails displayed ",
                      "You can optionally control how many thumbs are displayed on each tab page. "
                      "If set to zero, the program will determine the number of thumbs to display "
                      "based on screen size.",
                      general, form));
  ThumbsWidth_L = new ui::SpinEdit(general);
  ThumbsHeight_L = new ui::SpinEdit(general);
  for (ui::SpinEdit* s : {ThumbsWidth_L, ThumbsHeight_L}) {
    s->SetMinValue(0);
    s->SetMaxValue(200);
  }
  form->addRow("Thumbs Horizontally :", ThumbsWidth_L);
  form->addRow("Thumbs vertically :", ThumbsHeight_L);
  gv->addWidget(Group("Thumbnail Size ",
                      "Changing thumbnail size may temporally cause delays when viewing existing "
                      "images. ",
                      general, form));
  Thumbsize_L = new ui::ComboBox(general);
  // The rows are added in table order, so an index from ThumbSizeIndex is also the item index of
  // this list.
  for (const TThumbSize& s : kThumbSizes) {
    Thumbsize_L->AddItem(" " + base::IntToStr(s.Width) + " x " + base::IntToStr(s.Height));
  }
  form->addRow("Thumbnail Size :", Thumbsize_L);

  QWidget* page = PageControl1->AddPage("Page Options");
  auto* pv = new QVBoxLayout(page);
  pv->addWidget(Group("Wallpaper ",
                      "Changes to wallpaper will take affect when the application is next "
                      "restarted. Please clear any entry to remove the wallpaper.",
                      page, form));
  auto* row = new QHBoxLayout;
  Background_T = new ui::Edit(page);
  Locate_B = new ui::Button(page, "select..");
  Locate_B->OnClick = [this](ui::Button*) { Locate_BClick(); };
  row->addWidget(Background_T, 1);
  row->addWidget(Locate_B);
  form->addRow("Wallpaper :", row);
  pv->addWidget(Group("Tab Pages ", "", page, form));
  TabStyle_L = new ui::ComboBox(page);
  // The item order is the meaning of the stored TabStyle number: 0 tabs, 1 buttons, 2 flat
  // buttons.
  TabStyle_L->AddItem(" Tabs");
  TabStyle_L->AddItem(" Buttons");
  TabStyle_L->AddItem(" Flat Buttons");
  form->addRow("Tab Style :", TabStyle_L);

  auto* buttons = new QHBoxLayout;
  ok_B = new ui::Button(this, "&OK");
  Cancel_B = new ui::Button(this, "&Cancel");
  Help_B = new ui::Button(this, "&Help");
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  buttons->addStretch(1);
  for (ui::Button* b : {ok_B, Cancel_B, Help_B}) buttons->addWidget(b);
  layout->addLayout(buttons);

  OnActivate = [this](ui::Form*) { FormActivate(); };
}

void TThumbnailOptions_F::FormActivate() {
  // A close box after an earlier OK must not count as OK.
  SetTag(0);
  ThumbsWidth_L->SetValue(settings_.ReadInt("THUMBS", "DisplayCountWidth", 0));
  ThumbsHeight_L->SetValue(settings_.ReadInt("THUMBS", "DisplayCountHeight", 0));
  Background_T->setText(QString::fromStdString(
      settings_.Read("THUMBS", "Wallpaper", settings_.ProgramFolder() + "greenwallpaper.bmp")));
  PageControl1->SetActivePageIndex(0);
  const int style = settings_.ReadInt("THUMBS", "TabStyle", 1);
  // A missing setting reads as 1 (buttons); a stored number outside 0 to 2, such as 7, falls back
  // to 0 (tabs).
  TabStyle_L->SetItemIndex(style == 1 || style == 2 ? style : 0);
  Thumbsize_L->SetItemIndex(ThumbSizeIndex(ThumbWidth, ThumbHeight));
  ThumbsWidth_L->setFocus();
}

// The trimmed text goes back into the field before the test, so whoever reads the field after OK
// gets the path that was checked. A path that names no file returns before the Tag changes, which
// keeps the form open for a correction.
void TThumbnailOptions_F::ok_BClick() {
  const std::string wallpaper = base::Trim(Background_T->text().toStdString());
  Background_T->setText(QString::fromStdString(wallpaper));
  if (!wallpaper.empty() && !base::FileExists(wallpaper)) {
    ShowInfo("Path for wallpaper does not exists.");
    return;
  }
  SetTag(1);
  Close();
}

void TThumbnailOptions_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

void TThumbnailOptions_F::Locate_BClick() {
  ui::OpenDialog dialog;
  dialog.SetDefaultExt("bmp");
  dialog.SetFileName("*.bmp");
  dialog.SetFilter("WallPaper|*.bmp");
  // A cancelled file dialog leaves the path already in the field untouched.
  if (dialog.Execute(this)) Background_T->setText(QString::fromStdString(dialog.FileName()));
}

}  // namespace editor
