// Field values written through the dataset: a BLOB field set to Null holds
// no stored value afterwards, whichever way it was set.
#include <gtest/gtest.h>

#include <functional>

#include "album_tables.h"
#include "platform/data/field.h"

namespace engine_test {
namespace {

using engine::TSoloTable;

class DatasetFieldData : public AlbumTest {};

TEST_F(DatasetFieldData, NullBlobDeletesItsStoredValue) {
  const struct {
    const char* how;
    std::function<void(TSoloTable&)> set_null;
  } cases[] = {
      {"Null value", [](TSoloTable& t) { t.SetFieldValues("PICTURE", base::Variant()); }},
      {"Clear", [](TSoloTable& t) { t.FindField("PICTURE")->Clear(); }},
      {"empty text", [](TSoloTable& t) { t.FieldByName("PICTURE").SetAsString(""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TSoloTable& t = Pictures();
    t.CreateTable();
    t.Open();
    AddPicture(t, "a.jpg", "", std::string(5000, 'p'));
    t.Edit();
    c.set_null(t);
    t.Post();
    t.Close();
    t.Open();
    EXPECT_TRUE(t.FieldValues("PICTURE").IsNull());
    auto read = t.CreateBlobStream(t.FindField("PICTURE"), data::bmRead);
    EXPECT_EQ(read->Size(), 0);
    read.reset();
    engine::TSoloDataManager* m = t.DMHandle();
    const int32_t picture = 1;  // the second BLOB field of the record
    EXPECT_EQ(m->BlobHeaders().Header(picture).PartCount, 0);
    EXPECT_GE(m->BlobFileHeader().FreeCount, 1);  // its blocks are free again
    t.Close();
    t.DeleteTable();
  }
}

// A BLOB read as stored and unpacked apart (as the thumbnail pages do on
// other threads) gives what reading the field gives: the stored value while
// browsing, the edited value while editing, nothing for an empty field.
TEST_F(DatasetFieldData, PackedBlobReadsAsTheFieldValue) {
  TSoloTable& t = Pictures();
  t.CreateTable();
  t.Open();
  std::string thumb;
  for (int i = 0; i < 3000; ++i) thumb.push_back(static_cast<char>(i * 7 % 251));
  AddPicture(t, "a.jpg", "", "", thumb);
  AddPicture(t, "b.jpg", "", "", "");
  t.Close();
  t.Open();
  data::TField& field = t.FieldByName("THUMB");
  t.First();
  engine::TPackedBlob packed = t.PackedBlobBytes(&field);
  EXPECT_TRUE(packed.Packed);
  EXPECT_EQ(engine::UnpackBlob(packed), thumb);
  EXPECT_EQ(t.FieldValues("THUMB").AsString(), thumb);
  t.Next();
  EXPECT_EQ(engine::UnpackBlob(t.PackedBlobBytes(&field)), "");
  EXPECT_TRUE(field.IsNull());
  t.Edit();
  t.SetFieldValues("THUMB", std::string("edited"));
  packed = t.PackedBlobBytes(&field);
  EXPECT_FALSE(packed.Packed);
  EXPECT_EQ(engine::UnpackBlob(packed), "edited");
  t.Cancel();
  t.Close();
  t.DeleteTable();
}

}  // namespace
}  // namespace engine_test
