/*
 * Runs one picture transfer while its window is shown and keeps the outcome in Result. Request
 * must be set before the form is shown: activation arms the timer, its tick calls Transfer, and
 * job_ then does the work in the same thread. The job reaches the window only through the
 * callbacks set in the constructor, for progress, pending events, cancelling and duplicates.
 */
#include "editor/file_copy.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/shared/ui_procedures.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"

namespace editor {

namespace {

// A report names at most this many pictures, then how many more.
constexpr size_t kReportedNames = 15;

}  // namespace

TFileCopy_F::TFileCopy_F(QWidget* owner, TAlbumSlots& album_slots, TProgramDatabase& db,
                         TCheckDuplicateImage_F& duplicates)
    : ui::Form(owner), job_(album_slots, db), duplicates_(duplicates) {
  SetCaption("Copying...");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetClientWidth(307);
  SetClientHeight(217);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  auto field = [&](const char* label) {
    auto* f = new ui::Label(this);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    form->addRow(label, f);
    return f;
  };
  Source_L = field("Source :");
  Destination_L = field("Destination :");
  FilesCopied_L = field("Files Copied :");
  FilesRemaining_L = field("Remaining :");
  FileName_L = field("File Name :");
  CreateDate_L = field("Modified :");
  FileSize_L = field("Size kb :");
  Status_L = field("Status :");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Cancel_B = new ui::Button(this, "&Cancel");
  buttons->addWidget(Cancel_B);
  layout->addLayout(buttons);
  // Created disabled; FormActivate arms it at each showing.
  Timer1 = new ui::Timer(this, 10, false);
  Timer1->OnTimer = [this](ui::Timer*) { Timer1Timer(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  OnActivate = [this](ui::Form*) { FormActivate(); };

  job_.OnDisplay = [this](const TTransferDisplay& d) { ShowFields(d); };
  // The job blocks the event loop, so without this call the labels would not repaint and a click
  // on Cancel would not arrive.
  job_.OnProcessMessages = [] {
    if (ui::Application::Exists()) ui::App().ProcessMessages();
  };
  // The close box asks to close as Cancel does: both end the job after the
  // picture in hand.
  job_.OnCancelled = [this] { return cancelled_ || ModalResult() != ui::mrNone; };
  // Ask is modal, so the job waits here until the user has answered.
  job_.OnDuplicate = [this](const TDuplicateQuestion& q) { return duplicates_.Ask(q, *this); };
}

void TFileCopy_F::FormActivate() {
  ShowFields({});
  // ShowFields has just put a number here; the blank replaces it until the job reports its first
  // count.
  FilesCopied_L->SetCaption(" ");
  // Must precede the timer: a flag left from a cancelled showing would stop the new job.
  cancelled_ = false;
  Timer1->SetEnabled(true);
}

void TFileCopy_F::Timer1Timer() {
  // Switched off before the transfer, because the job lets events run: another tick would start a
  // second Run inside the first.
  Timer1->SetEnabled(false);
  Transfer();
}

// The job may still be running below this call. The flag is set first, so its next look at
// OnCancelled sees it.
void TFileCopy_F::Cancel_BClick() {
  cancelled_ = true;
  Close();
}

// Texts get a leading space but stay empty when empty; the two counts are written even when they
// are 0, as " 0".
void TFileCopy_F::ShowFields(const TTransferDisplay& d) {
  auto blank = [](const std::string& s) { return s.empty() ? std::string() : " " + s; };
  Source_L->SetCaption(blank(d.Source));
  Destination_L->SetCaption(blank(d.Destination));
  FilesCopied_L->SetCaption(" " + base::IntToStr(d.Copied));
  FilesRemaining_L->SetCaption(" " + base::IntToStr(d.Remaining));
  FileName_L->SetCaption(blank(d.FileName));
  CreateDate_L->SetCaption(blank(d.CreateDate));
  FileSize_L->SetCaption(blank(d.FileSize));
  Status_L->SetCaption(blank(d.Status));
}

// With 18 failures, 15 get a line each and the last line reads "... and 3 more."; with exactly 15
// there is no such line.
std::string TFileCopy_F::FailureReport(const TTransferResult& result) {
  if (result.Failures.empty()) return "";
  std::string text = "These pictures were not added:";
  for (size_t i = 0; i < result.Failures.size() && i < kReportedNames; ++i)
    text += "\n" + result.Failures[i].Name + " (" + result.Failures[i].Message + ")";
  if (result.Failures.size() > kReportedNames)
    text += "\n... and " + base::IntToStr(static_cast<int64_t>(result.Failures.size() - kReportedNames)) +
            " more.";
  return text;
}

// Run returns once the job has ended or was cancelled. The report comes before Close, so the
// message appears while the window is still in place.
void TFileCopy_F::Transfer() {
  Result = job_.Run(Request);
  const std::string report = FailureReport(Result);
  if (!report.empty()) ShowInfo(report);
  Close();
}

}  // namespace editor
