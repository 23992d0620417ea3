// TPicDisplay_F: the picture viewer and editor. It shows one picture of the
// shown album or attached folder large, zooms and scrolls it, changes it
// with the imaging transforms (one level of undo), copies and pastes it,
// prints it, and saves it back where it came from or as a new file.
//
// Where the picture comes from (ViewTag):
//   0  nothing opened
//   1  an attached folder's file; Hiddenlabel_L holds its full path
//   2  an album row; Hiddenlabel_L holds category "|" file name "|"
// The form's Tag is 0 when opened and 1 after a successful Save.
//
// States of one opening: opened (PictureModified false) --edit, paste-->
// modified --Save that succeeded--> saved (PictureModified false, Tag 1).
// A Save that fails shows why and leaves the picture modified, so that
// closing still asks. Save As never changes where Save writes.
//
// Every edit copies the picture into UndoPicture, runs its transform from
// the copy into a new picture of the same class and only then shows the
// result: a transform that fails leaves the shown picture as it was.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/settings.h"
#include "editor/viewer/viewer_edits.h"
#include "imaging/qt/image_scroll_box.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"

class QMenuBar;

namespace editor {

class TPrintMode_F;

class TPicDisplay_F : public ui::Form {
  Q_OBJECT

 public:
  TPicDisplay_F(QWidget* owner, TSettingsFile settings);
  // Runs the destruction (settings written) when nobody did.
  ~TPicDisplay_F() override;

  // Components.
  ui::Panel* TopPanel;
  ui::SpeedButton* SaveBtn;
  ui::SpeedButton* PrintBtn;
  ui::SpeedButton* CopyBtn;
  ui::SpeedButton* SBViewFullSize;
  ui::SpeedButton* SPViewFittoPage;
  ui::SpeedButton* zomm50_B;
  ui::SpeedButton* zomm75_B;
  ui::SpeedButton* zomm100_B;
  ui::SpeedButton* zomm125_B;
  ui::SpeedButton* zomm150_B;
  ui::SpeedButton* SpeedButton1;
  ui::SpeedButton* ZoomOut_B;
  ui::Label* BandLabel;
  imaging::TImageScrollBox* ImageScrollBox;
  ui::Panel* Panel4;
  ui::Label* Hiddenlabel_L;
  ui::Label* Statusbar3;
  ui::Label* Statusbar2;
  ui::ProgressBar* ProgressBar;
  QMenuBar* MainMenu;
  ui::MenuItem* SaveMenu;
  ui::MenuItem* SaveAsMenu;
  ui::MenuItem* PrintMenu;
  ui::MenuItem* PrintSetupMenu;
  ui::MenuItem* ExitMenu;
  ui::MenuItem* UndoMenu;
  ui::MenuItem* CopyMenu;
  ui::MenuItem* PasteMenu;
  ui::MenuItem* ZoomInMenu;
  ui::MenuItem* ZoomOutMenu;
  ui::MenuItem* FitToPageMenu;
  ui::MenuItem* OriginalSizeMenu;
  ui::MenuItem* FitToWidthMenu;
  ui::MenuItem* FitToHeightMenu;
  ui::MenuItem* ViewToolbarMenu;
  ui::MenuItem* ResizePicture1;
  ui::MenuItem* ColorConversion1;
  // The items of ViewerEdits(), in its order.
  std::vector<ui::MenuItem*> EditItems;

  // State.
  bool PictureModified = false;
  std::unique_ptr<imaging::TDibGraphic> UndoPicture;
  std::string SaveAsFileName;
  int ViewTag = 0;

  // Stores the picture in the shown album's row of that category and file
  // name: its bytes in its own format and the picture for the thumbnail.
  // Raises when the row cannot be written.
  std::function<void(const std::string& category, const std::string& file_name,
                     const std::string& picture_bytes, const QImage& picture)>
      OnSaveToAlbum;

  // Life.
  void FormCreate();
  void FormDestroy();
  void FormActivate();
  // The idle handler of the whole program: enables and disables the commands.
  void UpdateMenuState();
  void ShowProgress(int percent);

  // Loading for one opening (the main window's ShowBigImage). Raise on failure.
  void OpenFolderFile(const std::string& path);
  void OpenAlbumPicture(const std::string& category, const std::string& file_name, base::TStream& picture);
  // The zoom of a newly opened picture: its own size when it fits the view.
  void ChooseOpeningZoom();

  // Commands.
  void SaveMenuClick();
  void SaveAsMenuClick();
  // True when the running command may go on: the picture is saved, or the
  // user chose not to; false after Cancel or a Save that failed.
  bool ConfirmSaveChanges();
  void CopyMenuClick();
  void PasteMenuClick();
  void UndoMenuClick();
  void RunEdit(const TViewerEdit& edit);
  void ZoomInClick();
  void ZoomOutClick();
  void SetZoom(float percent);
  void ViewToolbarClick();
  void PrintMenuClick();
  void PrintSetupMenuClick();
  void ColorConversion1Click();
  void ResizePicture1Click();
  // Sets TIFF compression and PNG interlacing, warns of lost annotations.
  void ImageScrollBoxBeforeSave(imaging::TDibGraphic& graphic);

  // Keys and wheel; each handled key is consumed (set to 0).
  void FormKeyDown(int& key, ui::ShiftState shift);
  void FormKeyPress(char& key);
  void FormMouseWheel(bool down, ui::ShiftState shift, bool& handled);

  TPrintMode_F& PrintMode_F() { return *print_mode_; }

 private:
  void BuildMenus();
  void BuildToolbar();
  void BuildStatusBar();
  // Copies the picture to UndoPicture, runs the transform into a new
  // picture of the same class, shows the result and marks it changed.
  void ApplyTransform(imaging::TImageTransform& transform);
  // Saves to the place the picture came from; raises on failure.
  void SaveToOrigin();
  void ScrollBy(imaging::TViewScrollBar& bar, int delta);

  TSettingsFile settings_;
  std::unique_ptr<TPrintMode_F> print_mode_;
};

}  // namespace editor
