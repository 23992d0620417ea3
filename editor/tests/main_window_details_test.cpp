// The details dialog run from the main window: what it shows, what it
// refuses, what it saves, and a folder picture's file date.
#include <QCalendarWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "editor/details_form.h"
#include "editor/shared/general_procedures.h"
#include "editor/tests/shown_window_fixture.h"
#include "platform/base/format.h"
#include "platform/base/fs.h"
#include "platform/ui/page_control.h"

namespace editor_test {
namespace {

using editor::TDetails_F;

class DetailsTest : public ShownWindowTest {
 protected:
  // Opens the details of the cell; `act` runs once the dialog is modal.
  // Answers whether the dialog was shown.
  bool RunDetails(int cell, std::function<void(TDetails_F&)> act) {
    bool ran = false;
    armed_ = true;
    WhenModal([&ran, act](TDetails_F& d) {
      ran = true;
      act(d);
    });
    w->Menu_Details1Click(cell);
    armed_ = false;
    return ran;
  }
  void WhenModal(std::function<void(TDetails_F&)> act) {
    QTimer::singleShot(10, w.get(), [this, act] {
      if (!armed_) return;
      if (w->Details().IsModal()) {
        armed_ = false;
        act(w->Details());
      } else {
        WhenModal(act);
      }
    });
  }
  // The stored value of the first picture's field, "<null>" for null.
  std::string Field(const char* field) {
    engine::TSoloTable& t = w->Slots.Slot1.ThumbTable;
    EXPECT_TRUE(w->AlbumOpen(Folder() + "album.alb"));
    EXPECT_TRUE(t.Locate("FILENAME", Name(1), 0));
    const base::Variant v = t.FieldValues(field);
    return v.IsNull() ? "<null>" : v.AsString();
  }

  bool armed_ = false;
};

const base::TDateTime kDay = base::EncodeDate(2023, 3, 15);

TEST_F(DetailsTest, RefusesBadTimesAndDatesAndSavesWhatWasTyped) {
  Open();
  ShowAlbum(3);
  EXPECT_TRUE(RunDetails(1, [&](TDetails_F& d) {
    EXPECT_EQ(d.Caption(), Name(1));
    EXPECT_EQ(d.Caption_T->Text(), "p01");  // no caption stored: the default
    EXPECT_EQ(d.Date_T->Text(), base::DateToStr(kDay));
    EXPECT_EQ(d.Hour_T->Text(), "12");
    EXPECT_EQ(d.Minute_T->Text(), "00");
    EXPECT_EQ(d.FileSize_T->Text(), "1.50");
    const struct {
      const char *hour, *minute;
      std::string date;
      const char* message;
    } refused[] = {
        {"24", "0", d.Date_T->Text(), "Hour must be between 0 and 23."},
        {"-1", "0", d.Date_T->Text(), "Hour must be between 0 and 23."},
        {"x", "0", d.Date_T->Text(), "Hour must be between 0 and 23."},
        {"7", "60", d.Date_T->Text(), "Minute must be between 0 and 59."},
        {"7", "5", "", "Invalid date."},
        {"7", "5", "31/31/2023", "Invalid date."},
    };
    for (const auto& r : refused) {
      d.Hour_T->SetText(r.hour);
      d.Minute_T->SetText(r.minute);
      d.Date_T->SetText(r.date);
      d.ok_B->click();
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), r.message) << r.hour << ":" << r.minute << " " << r.date;
      EXPECT_TRUE(d.Visible());
    }
    d.Date_T->SetText(base::DateToStr(kDay));
    d.Hour_T->SetText(" 7");
    d.Minute_T->SetText("5 ");
    d.Notes_T->SetText("   ");
    QTest::keyClick(d.Notes_T, Qt::Key_Return);  // Enter in the notes is OK
  }));
  EXPECT_EQ(Field("CAPTION"), "<null>");           // the default caption is not written
  const std::string blank_notes = Field("NOTES");  // no text: empty or null
  EXPECT_TRUE(blank_notes.empty() || blank_notes == "<null>") << blank_notes;
  EXPECT_EQ(Field("PICDATE"), base::DateTimeToStr(kDay + base::EncodeTime(7, 5, 0, 0)));
  EXPECT_EQ(w->PageControl1->PageCount(), 1);  // the pages were reloaded

  RunDetails(1, [](TDetails_F& d) {
    EXPECT_EQ(d.Hour_T->Text(), "07");
    EXPECT_EQ(d.Minute_T->Text(), "05");
    d.Caption_T->SetText("Sunset");
    d.Notes_T->SetText(" low tide ");
    d.ok_B->click();
  });
  EXPECT_EQ(Field("CAPTION"), "Sunset");
  EXPECT_EQ(Field("NOTES"), "low tide");
  EXPECT_EQ(w->Grid()->CellAt(1).Caption, "Sunset");

  RunDetails(1, [](TDetails_F& d) {
    EXPECT_EQ(d.Caption_T->Text(), "Sunset");
    d.Caption_T->SetText("  ");  // a blank caption keeps the stored one
    QTest::keyClick(d.Caption_T, Qt::Key_Return);
  });
  EXPECT_EQ(Field("CAPTION"), "Sunset");
}

TEST_F(DetailsTest, TheCalendarSetsOrEmptiesTheDateAndCancelSavesNothing) {
  Open();
  ShowAlbum(3);
  const uint64_t generation = w->ListGeneration();
  RunDetails(2, [&](TDetails_F& d) {
    QTimer::singleShot(0, [&d] { emit d.Calendar3.Calendar()->clicked(QDate(2024, 5, 20)); });
    d.Button1->click();
    EXPECT_EQ(d.Date_T->Text(), base::DateToStr(base::EncodeDate(2024, 5, 20)));
    QTimer::singleShot(0, [&d] { QTest::keyClick(d.Calendar3.Calendar(), Qt::Key_Escape); });
    d.Button1->click();
    EXPECT_EQ(d.Date_T->Text(), "");
    d.ok_B->click();
    EXPECT_EQ(shown.back(), "Invalid date.");
    d.Caption_T->SetText("never");
    d.Cancel_B->click();
  });
  EXPECT_EQ(w->ListGeneration(), generation);  // not reloaded
  EXPECT_EQ(Field("CAPTION"), "<null>");
  // An empty cell holds no picture: no dialog, and never the first picture's.
  EXPECT_FALSE(RunDetails(5, [](TDetails_F& d) { d.Cancel_B->click(); }));
}

// The file takes the new date, and its cache row the same: the cached
// thumbnail stays valid after the reload.
TEST_F(DetailsTest, AFolderPicturesFileTakesTheNewDate) {
  Open();
  const std::string pics = Folder() + "pics";
  base::ForceDirectories(pics);
  QImage red(8, 8, QImage::Format_RGB888);
  red.fill(Qt::red);
  std::ofstream(pics + "/a.bmp", std::ios::binary) << editor::ImageToBmp(red);
  ASSERT_GE(w->Nav.InsertItem(0, editor::kItemFolder, "Pics", pics, "", 0), 0);
  w->LoadList();
  w->Section_L->OnSubItemClick(w->Section_L, 0, 0);
  ASSERT_EQ(w->PictureCount(), 1);
  const base::TDateTime when = base::EncodeDate(2020, 6, 1) + base::EncodeTime(8, 30, 0, 0);
  EXPECT_TRUE(RunDetails(1, [&](TDetails_F& d) {
    d.Date_T->SetText(base::DateToStr(base::EncodeDate(2020, 6, 1)));
    d.Hour_T->SetText("8");
    d.Minute_T->SetText("30");
    d.Notes_T->SetText("kept");
    d.ok_B->click();
  }));
  base::TDateTime file_time = 0;
  int64_t size = 0;
  ASSERT_TRUE(editor::GetFileDateTime(pics + "/a.bmp", file_time, size));
  EXPECT_NEAR(file_time, when, 1e-6);
  engine::TSoloTable& cache = w->Db.Thumbstable;
  ASSERT_TRUE(cache.Locate("FILENAME", pics + "/a.bmp", 0));
  EXPECT_EQ(cache.FieldValues("NOTES").AsString(), "kept");
  ASSERT_EQ(w->PictureCount(), 1);
  EXPECT_EQ(cache.FieldValues("PICDATE").AsDateTime(), w->Records.PictureList[0].PicDate2);
  EXPECT_TRUE(w->Grid()->CellAt(1).Notes);
}

}  // namespace
}  // namespace editor_test
