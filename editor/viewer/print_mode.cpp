/*
 * Builds the dialog that asks how large a picture is to be printed and hands the answer back
 * through the form's Tag and two stored integers. The constructor wires the controls to the
 * handlers; each activation resets the choice, and a change of mode decides which spins can be
 * edited. Only OK copies the spin values and raises Tag, so a caller has to read Tag before
 * trusting the stored sizes.
 */
#include "editor/viewer/print_mode.h"

#include <utility>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace editor {

TPrintMode_F::TPrintMode_F(QWidget* owner) : ui::Form(owner) {
  SetCaption("Print Mode");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetClientWidth(360);
  SetClientHeight(150);

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  Mode_L = new ui::ComboBox(this);
  // The position in this list is the mode number that Mode_LChange tests, so reordering or
  // inserting an item means changing those tests too.
  for (const char* mode : {" Original Size", " Full Page (preserved aspect ratio)",
                           " SpecificWidth (preserved aspect ratio)", " Specific Height (preserved aspect ratio)",
                           " Specific Width And Height (ignore aspect ratio)", " Stretch to Page (ignore aspect ratio)"})
    Mode_L->AddItem(mode);
  Mode_L->OnChange = [this](ui::ComboBox*) { Mode_LChange(); };
  form->addRow("Mode :", Mode_L);
  Width_T = new ui::SpinEdit(this);
  Height_T = new ui::SpinEdit(this);
  for (ui::SpinEdit* spin : {Width_T, Height_T}) {
    spin->SetMinValue(0);
    spin->SetMaxValue(200);
  }
  form->addRow("Width :", Width_T);
  form->addRow("Height :", Height_T);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  buttons->addStretch(1);
  ok_B = new ui::Button(this, "&OK");
  ok_B->SetDefault(true);
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B = new ui::Button(this, "&Cancel");
  Cancel_B->SetCancel(true);
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  buttons->addWidget(ok_B);
  buttons->addWidget(Cancel_B);

  const std::pair<QWidget*, const char*> names[] = {
      {Mode_L, "Mode_L"}, {Width_T, "Width_T"}, {Height_T, "Height_T"}, {ok_B, "ok_B"}, {Cancel_B, "Cancel_B"}};
  for (const auto& [widget, name] : names) widget->setObjectName(name);
  // Resetting on activation rather than in the constructor lets one form object be shown
  // repeatedly without keeping the last answer.
  OnActivate = [this](ui::Form*) { FormActivate(); };
}

void TPrintMode_F::FormActivate() {
  SetTag(0);
  Mode_L->SetItemIndex(0);
  Width_T->SetValue(0);
  Height_T->SetValue(0);
  StoredWidth = 0;
  StoredHeight = 0;
  // Called directly so that the spins match mode 0 without relying on SetItemIndex to fire
  // OnChange.
  Mode_LChange();
  Mode_L->setFocus();
}

void TPrintMode_F::Mode_LChange() {
  const int mode = Mode_L->ItemIndex();
  Width_T->setEnabled(mode == 2 || mode == 4);
  Height_T->setEnabled(mode == 3 || mode == 4);
}

void TPrintMode_F::ok_BClick() {
  // A disabled spin keeps its number: entering width 5 in mode 2 and then choosing mode 0 still
  // stores 5, so the mode decides whether it counts.
  StoredWidth = Width_T->Value();
  StoredHeight = Height_T->Value();
  SetTag(1);
  Close();
}

// Tag keeps the 0 set on activation, which is what marks a cancelled showing.
void TPrintMode_F::Cancel_BClick() { Close(); }

}  // namespace editor
