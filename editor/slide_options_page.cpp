/*
 * Lays out the shared option controls at fixed pixel positions and reports the first free row. It
 * only builds them: loading and saving the values is left to the dialog that owns the page.
 */
#include "editor/slide_options_page.h"

namespace editor {

TSlideOptionsPage::TSlideOptionsPage(QWidget* page) {
  GroupBox1 = new ui::GroupBox(page, " Timer ");
  GroupBox1->setGeometry(12, 12, 340, 92);
  auto* text = new ui::Label(GroupBox1, "Seconds to wait before displaying the next image.");
  // Positions inside the group box count from its own corner, not from the page's.
  text->setGeometry(12, 22, 320, 16);
  auto* label = new ui::Label(GroupBox1, "Timer Setting :");
  label->setGeometry(12, 54, 90, 16);
  SlideTimer_L = new ui::SpinEdit(GroupBox1);
  SlideTimer_L->setObjectName("SlideTimer_L");
  SlideTimer_L->setGeometry(108, 50, 60, 22);
  SlideTimer_L->SetMinValue(1);
  SlideTimer_L->SetMaxValue(60);
  DisplayCaption_Check = new ui::CheckBox(page, "Display picture Information");
  DisplayCaption_Check->setObjectName("DisplayCaption_Check");
  DisplayCaption_Check->setGeometry(16, 116, 300, 20);
  SpaceBarAdvice_Check = new ui::CheckBox(page, "Display advice when spacebar is pressed");
  SpaceBarAdvice_Check->setObjectName("SpaceBarAdvice_Check");
  SpaceBarAdvice_Check->setGeometry(16, 142, 300, 20);
  // The last check box ends at 142 + 20 = 162, so this leaves a gap of 14 pixels.
  next_top = 176;
}

}  // namespace editor
