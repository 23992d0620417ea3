/*
 * Edits the caption, date, time and notes of one picture and lets OK through only when hour,
 * minute and date can be read. The fields themselves hold the data: they are filled before the
 * form is shown and read after it closes with Tag 1. EnteredDateTime parses the same fields again
 * without catching errors, so it relies on the checks of ok_BClick having passed.
 */
#include "editor/details_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdint>

#include "editor/shared/ui_procedures.h"
#include "platform/base/format.h"
#include "platform/base/strings.h"
#include "platform/ui/input_events.h"

namespace editor {

namespace {

// The trimmed field as a number in [low, high]; false for anything else.
bool InRange(ui::Edit* edit, int low, int high, int& value) {
  // The trimmed text goes back into the field, so the user sees exactly what was checked. Text
  // that is no number ends in the catch. An hour of 24 does parse: value becomes 24, but the
  // result is false, so value counts only after true.
  const std::string text = base::Trim(edit->Text());
  edit->SetText(text);
  try {
    value = base::StrToInt(text);
  } catch (...) {
    return false;
  }
  return value >= low && value <= high;
}

// Uses the same parser as EnteredDateTime, so a text accepted here can be read there too.
bool ValidDate(const std::string& text) {
  try {
    base::StrToDateTime(text);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

TDetails_F::TDetails_F(QWidget* owner) : ui::Form(owner) {
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu);
  SetClientWidth(410);
  SetClientHeight(271);
  QFont sans("MS Sans Serif");
  sans.setPixelSize(11);
  SetFont(sans);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid, 1);
  auto edit = [this](int max_length) {
    auto* e = new ui::Edit(this);
    e->SetMaxLength(max_length);
    return e;
  };
  Caption_T = edit(100);
  Date_T = edit(20);
  Hour_T = edit(2);
  Minute_T = edit(2);
  FileSize_T = edit(20);
  FileSize_T->SetReadOnly(true);
  Notes_T = new ui::Memo(this);
  Notes_T->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Button1 = new ui::Button(this, "..");
  // The calendar button takes the focus by mouse only, which keeps it out of the Tab order set
  // below.
  Button1->setFocusPolicy(Qt::ClickFocus);
  Button1->OnClick = [this](ui::Button*) { Button1Click(); };

  grid->addWidget(new ui::Label(this, "Caption :"), 0, 0);
  grid->addWidget(Caption_T, 0, 1, 1, 4);
  grid->addWidget(new ui::Label(this, "File Date :"), 1, 0);
  auto* date_row = new QHBoxLayout;
  date_row->addWidget(Date_T, 1);
  date_row->addWidget(Button1);
  grid->addLayout(date_row, 1, 1);
  grid->addWidget(new ui::Label(this, "Time :"), 1, 2);
  auto* time_row = new QHBoxLayout;
  time_row->addWidget(Hour_T);
  time_row->addWidget(new ui::Label(this, ":"));
  time_row->addWidget(Minute_T);
  grid->addLayout(time_row, 1, 3);
  grid->addWidget(new ui::Label(this, "File Size :"), 2, 0);
  auto* size_row = new QHBoxLayout;
  size_row->addWidget(FileSize_T, 1);
  size_row->addWidget(new ui::Label(this, "kb"));
  grid->addLayout(size_row, 2, 1);
  grid->addWidget(new ui::Label(this, "Notes :"), 3, 0, Qt::AlignTop);
  grid->addWidget(Notes_T, 3, 1, 1, 4);

  auto* buttons = new QHBoxLayout;
  ok_B = new ui::Button(this, "&OK");
  Cancel_B = new ui::Button(this, "&Cancel");
  ok_B->OnClick = [this](ui::Button*) { ok_BClick(); };
  Cancel_B->OnClick = [this](ui::Button*) { Cancel_BClick(); };
  buttons->addStretch(1);
  buttons->addWidget(ok_B);
  buttons->addWidget(Cancel_B);
  layout->addLayout(buttons);
  setTabOrder(Caption_T, Date_T);
  setTabOrder(Date_T, Hour_T);
  setTabOrder(Hour_T, Minute_T);
  setTabOrder(Minute_T, FileSize_T);
  setTabOrder(FileSize_T, Notes_T);
  setTabOrder(Notes_T, ok_B);
  setTabOrder(ok_B, Cancel_B);

  // Enter in the caption or the notes is OK; the notes get no line break.
  for (QWidget* w : {static_cast<QWidget*>(Caption_T), static_cast<QWidget*>(Notes_T)}) {
    ui::Events(w).OnKeyPress = [this](QWidget*, char& key) {
      if (key != 13) return;
      // Key 13 is Enter. It is zeroed so that the memo does not get it as a line break.
      key = 0;
      ok_BClick();
    };
  }
  OnActivate = [this](ui::Form*) { FormActivate(); };
}

// Clears the answer of an earlier showing: the close box sets no Tag of its own, so it ends with
// this 0.
void TDetails_F::FormActivate() {
  SetTag(0);
  Caption_T->setFocus();
}

void TDetails_F::ok_BClick() {
  int hour = 0, minute = 0;
  // The checks stop at the first bad field, so one message appears at a time and the focus goes to
  // the field it names.
  if (!InRange(Hour_T, 0, 23, hour)) {
    ShowInfo("Hour must be between 0 and 23.");
    Hour_T->setFocus();
    return;
  }
  if (!InRange(Minute_T, 0, 59, minute)) {
    ShowInfo("Minute must be between 0 and 59.");
    Minute_T->setFocus();
    return;
  }
  if (!ValidDate(Date_T->Text())) {
    ShowInfo("Invalid date.");
    Date_T->setFocus();
    return;
  }
  SetTag(1);
  Close();
}

void TDetails_F::Cancel_BClick() {
  SetTag(0);
  Close();
}

base::TDateTime TDetails_F::EnteredDateTime() const {
  const base::TDateTime date = base::StrToDateTime(Date_T->Text());
  const int hour = base::StrToInt(base::Trim(Hour_T->Text()));
  const int minute = base::StrToInt(base::Trim(Minute_T->Text()));
  // The date field may hold a time as well, since its check accepts one. The cast to a whole
  // number drops that part, 45000.75 becoming 45000, so the time comes from the hour and minute
  // fields alone, with seconds at 0.
  return base::ComposeDateTime(static_cast<base::TDateTime>(static_cast<int64_t>(date)),
                               base::EncodeTime(hour, minute, 0, 0));
}

// Opens the calendar on the date in the field. An empty or unreadable field leaves the QDate null,
// and the calendar still opens.
void TDetails_F::Button1Click() {
  QDate date;
  if (!base::Trim(Date_T->Text()).empty()) {
    try {
      int y = 0, m = 0, d = 0;
      base::DecodeDate(base::StrToDate(Date_T->Text()), y, m, d);
      date = QDate(y, m, d);
    } catch (...) {
    }
  }
  // The same variable carries the starting day in and the picked day out. When Execute returns
  // false the date field is emptied, not left as it was.
  if (Calendar3.Execute(Button1->mapToGlobal(QPoint(0, 0)), date)) {
    Date_T->SetText(base::DateToStr(base::EncodeDate(date.year(), date.month(), date.day())));
  } else {
    Date_T->SetText("");
  }
}

}  // namespace editor
