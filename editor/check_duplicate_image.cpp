/*
 * Asks whether a picture that duplicates a stored one should be added anyway, with both shown side
 * by side. Ask fills the captions, zoom and pictures, runs the form modally and turns its Tag into
 * the answer. The button handlers only set the Tag and close; closing then empties both views, so
 * a picture must be loaded anew for each question.
 */
#include "editor/check_duplicate_image.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/shared/ui_procedures.h"
#include "platform/base/stream.h"
#include "platform/ui/application.h"

namespace editor {

namespace {

// Fit-width is just the starting mode: Ask sets the zoom again for each question.
imaging::TImageScrollBox* PictureView(ui::Panel* panel) {
  auto* view = new imaging::TImageScrollBox(panel);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  view->SetZoomMode(imaging::zmFitWidth);
  view->SetCentered(true);
  view->HorzScrollBar().SetTracking(true);
  view->VertScrollBar().SetTracking(true);
  return view;
}

}  // namespace

TCheckDuplicateImage_F::TCheckDuplicateImage_F(QWidget* owner) : ui::Form(owner) {
  SetCaption("Duplicate Image");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetClientWidth(556);
  SetClientHeight(355);
  SetFont(QFont("Arial"));
  auto* grid = new QGridLayout(this);
  ExistingImage_L = new ui::Label(this, "Existing Image :");
  NewImage_L = new ui::Label(this, "New Image :");
  for (ui::Label* l : {ExistingImage_L, NewImage_L}) l->setWordWrap(true);
  Panel1 = new ui::Panel(this);
  Panel2 = new ui::Panel(this);
  ExistingImage_P = PictureView(Panel1);
  NewImage_P = PictureView(Panel2);
  grid->addWidget(ExistingImage_L, 0, 0);
  grid->addWidget(NewImage_L, 0, 1);
  grid->addWidget(Panel1, 1, 0);
  grid->addWidget(Panel2, 1, 1);
  grid->setRowStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_B = new ui::Button(this, "&Add");
  Cancel_B = new ui::Button(this, "&Skip");
  buttons->addWidget(ok_B);
  buttons->addWidget(Cancel_B);
  grid->addLayout(buttons, 2, 0, 1, 2);
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  OnClose = [this](ui::Form*, ui::CloseAction&) { FormClose(); };
  SetTag(0);
}

void TCheckDuplicateImage_F::ok_BClick() {
  SetTag(1);
  Close();
}

void TCheckDuplicateImage_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

void TCheckDuplicateImage_F::FormClose() {
  ExistingImage_P->Clear();
  NewImage_P->Clear();
}

bool TCheckDuplicateImage_F::Ask(const TDuplicateQuestion& q, const ui::Form& over) {
  ExistingImage_L->SetCaption(q.ExistingImageText);
  NewImage_L->SetCaption(q.NewImageText);
  ExistingImage_P->SetZoomMode(q.Zoom);
  NewImage_P->SetZoomMode(q.Zoom);
  // A picture that cannot be shown leaves its view empty: the question stands.
  try {
    // An empty extension means there is no stored picture to decode; the view then stays as the
    // last close left it, empty.
    if (!q.ExistingExtension.empty()) {
      base::TMemoryStream stream(std::vector<uint8_t>(q.ExistingPicture.begin(), q.ExistingPicture.end()));
      ExistingImage_P->LoadFromStreamByExtension(stream, q.ExistingExtension, 0);
    }
  } catch (...) {
    ExistingImage_P->Clear();
  }
  // A separate try block, so that a stored picture that fails to load does not keep the new one
  // from being shown.
  try {
    if (q.NewPicture) NewImage_P->AssignGraphic(q.NewPicture);
  } catch (...) {
    NewImage_P->Clear();
  }
  CenterFormOver(*this, over);
  if (ui::Application::Exists()) ui::App().ProcessMessages();
  // Each question starts from Skip: the close box answers Skip.
  SetTag(0);
  ShowModal();
  // Only ok_BClick sets 1, so every other way out of the dialog counts as Skip.
  return Tag() == 1;
}

}  // namespace editor
