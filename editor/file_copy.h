// The transfer window: shows the progress of a picture transfer while it
// runs, from a one-shot 10 ms timer once the window is on the screen.
//
// States: hidden --ShowModal--> shown: activation empties the fields,
// clears the cancel flag and arms the timer --tick--> running: the job
// copies picture after picture, letting pending events run once per
// picture --last picture, Cancel or a close--> the report of the pictures
// not added, then hidden. Cancel and the close box both stop the job before
// its next picture: the picture in hand is always finished.
#pragma once

#include "editor/check_duplicate_image.h"
#include "editor/picture_transfer.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/timer.h"

namespace editor {

class TFileCopy_F : public ui::Form {
  Q_OBJECT

 public:
  TFileCopy_F(QWidget* owner, TAlbumSlots& album_slots, TProgramDatabase& db,
              TCheckDuplicateImage_F& duplicates);

  ui::Label* Source_L;
  ui::Label* Destination_L;
  ui::Label* FilesCopied_L;
  ui::Label* FilesRemaining_L;
  ui::Label* FileName_L;
  ui::Label* CreateDate_L;
  ui::Label* FileSize_L;
  ui::Label* Status_L;
  ui::Button* Cancel_B;
  ui::Timer* Timer1;

  // What the next showing copies, and what the last one did.
  TTransferRequest Request;
  TTransferResult Result;
  bool CopyCancelled() const { return cancelled_; }
  TPictureTransfer& Job() { return job_; }

  void FormActivate();
  void Timer1Timer();
  void Cancel_BClick();
  void Transfer();
  // The text that lists the pictures a transfer could not add; '' for none.
  static std::string FailureReport(const TTransferResult& result);

 private:
  void ShowFields(const TTransferDisplay& d);

  TPictureTransfer job_;
  TCheckDuplicateImage_F& duplicates_;
  bool cancelled_ = false;
};

}  // namespace editor
