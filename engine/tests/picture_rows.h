// The PICTURES table with a few rows for the filter and search tests:
// captions for partial comparison, nulls, dates and mixed letter case.
//
//   FILENAME   CATEGORY  CAPTION  CRC   PICDATE
//   IMG_1.JPG  Travel    Ab       10    2020-05-01 10:00
//   img_2.jpg  travel    Abc      20    2021-01-02
//   IMG_3.PNG  Family    (null)   (null) 2019-12-24
//   Ab.jpg     TravelX   Abd      30    (null)
//   z.gif      Misc      B        5     2020-05-01
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "album_tables.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"

namespace engine_test {

class PictureRowsTest : public AlbumTest {
 protected:
  struct Row {
    const char* file;
    const char* category;
    const char* caption;  // nullptr: null
    std::optional<int> crc;
    base::TDateTime date;  // 0: null
  };

  void SetUp() override {
    AlbumTest::SetUp();
    saved_format_ = base::FormatSettings();
    base::TFormatSettings f;  // m/d/yyyy, '.', ':'
    base::SetFormatSettings(f);
  }
  void TearDown() override {
    base::SetFormatSettings(saved_format_);
    AlbumTest::TearDown();
  }

  engine::TSoloTable& PicturesWithRows() {
    engine::TSoloTable& t = Pictures();
    t.CreateTable();
    t.SetCacheDisabled(cache_disabled_);
    t.Open();
    const Row rows[] = {
        {"IMG_1.JPG", "Travel", "Ab", 10, base::EncodeDate(2020, 5, 1) + base::EncodeTime(10, 0, 0, 0)},
        {"img_2.jpg", "travel", "Abc", 20, base::EncodeDate(2021, 1, 2)},
        {"IMG_3.PNG", "Family", nullptr, std::nullopt, base::EncodeDate(2019, 12, 24)},
        {"Ab.jpg", "TravelX", "Abd", 30, 0},
        {"z.gif", "Misc", "B", 5, base::EncodeDate(2020, 5, 1)},
    };
    for (const Row& r : rows) AddRow(t, r);
    return t;
  }

  static void AddRow(engine::TSoloTable& t, const Row& r) {
    t.Append();
    t.SetFieldValues("FILENAME", r.file);
    t.SetFieldValues("CATEGORY", r.category);
    if (r.caption != nullptr) t.SetFieldValues("CAPTION", r.caption);
    if (r.crc) t.SetFieldValues("CRC", *r.crc);
    if (r.date != 0) t.SetFieldValues("PICDATE", base::Variant::Date(r.date));
    t.Post();
  }

  // The file names of the visible records, sorted.
  static std::vector<std::string> VisibleNames(engine::TSoloTable& t) {
    std::vector<std::string> v = Walk(t, "FILENAME");
    std::sort(v.begin(), v.end());
    return v;
  }

  static std::string Current(engine::TSoloTable& t) { return t.FieldValues("FILENAME").AsString(); }

  // A disabled record cache reads one record at a time: key searches then
  // go through the table manager's key images.
  bool cache_disabled_ = false;

 private:
  base::TFormatSettings saved_format_;
};

}  // namespace engine_test
