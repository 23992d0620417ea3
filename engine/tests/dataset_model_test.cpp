// Random edits of an album table checked against a plain model: after
// every batch the walk in FNAMECAT order, the record numbers, Locate by
// the key and the BLOB values are the model's, also after the database is
// reconnected. Also with the record cache disabled, where key searches go
// through the key images the table manager keeps in step with its writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "album_tables.h"
#include "platform/base/strings.h"

namespace engine_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Both counts are a quarter of the normal ones under AddressSanitizer, which slows every memory
// access.
constexpr int kPictures = 150;
constexpr int kEdits = 500;
#else
constexpr int kPictures = 600;
constexpr int kEdits = 2000;
#endif
// Divides both edit counts evenly: 200 edits between full checks, or 50 in the smaller run.
constexpr int kBatches = 10;

// One expected row. The member order matters, since the test fills it with a braced list.
struct Picture {
  std::string name;
  std::string category;  // "" = null
  double date = 0;
  uint32_t seed = 0;  // the BLOB bytes follow from seed and size
  int size = 0;
  std::string notes;
};

// Compressible bytes, so the test spends its time in the engine, not zlib.
std::string BlobBytes(uint32_t seed, int size) {
  std::string s(static_cast<size_t>(size), '\0');
  // Seed 1 and size 6 give the bytes 1, 2, 3, 1, 2, 4; larger sums wrap when cut to a char.
  for (int i = 0; i < size; ++i) s[static_cast<size_t>(i)] = static_cast<char>(seed + i / 5 + (i % 3));
  return s;
}

// The expected table. After Sort, the row at index i is the record with number i + 1 under
// FNAMECAT, and names_ holds the upper-cased name of each row, so Add, Remove and Rename must
// change both together.
class Model {
 public:
  explicit Model(uint32_t seed) : rng_(seed) {}

  // Letters only, with shared prefixes and mixed case; unique ignoring case.
  std::string NewName() {
    static const char* kPrefixes[] = {"img", "IMG", "Img", "dsc", "Dsc", "holiday", "x"};
    // Draws until the name is free. Four prefixes differ when case is ignored, and up to three
    // letters follow, which allows 73116 names, far more than the rows a run can hold, so the loop
    // ends.
    for (;;) {
      std::string n = kPrefixes[Pick(7)];
      const int extra = Pick(4);
      for (int i = 0; i < extra; ++i) n += static_cast<char>((Pick(2) ? 'a' : 'A') + Pick(26));
      if (!names_.count(base::UpperCase(n))) return n;
    }
  }
  std::string NewCategory() {
    // Two of the seven entries are empty, so about two rows in seven get a null category. The
    // others share prefixes in different case to exercise the ordering.
    static const char* kCategories[] = {"", "", "Trips", "trips2", "Family", "FAMILY zoo", "a"};
    return kCategories[Pick(7)];
  }
  // One BLOB in five may reach 300000 bytes, the rest at most 4096; either draw can be 0, an empty
  // BLOB.
  int BlobSize() { return Pick(5) == 0 ? Pick(300001) : Pick(4097); }
  // Gives 0 to n - 1, so n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void Add(const Picture& p) {
    names_.insert(base::UpperCase(p.name));
    rows_.push_back(p);
  }
  void Remove(size_t i) {
    names_.erase(base::UpperCase(rows_[i].name));
    rows_.erase(rows_.begin() + static_cast<long>(i));
  }
  void Rename(size_t i, const std::string& n) {
    // The old name has to be released while the row still holds it; the row is overwritten last.
    names_.erase(base::UpperCase(rows_[i].name));
    names_.insert(base::UpperCase(n));
    rows_[i].name = n;
  }
  // The rows in FNAMECAT order: null category first, then letters ignoring case.
  void Sort() {
    std::sort(rows_.begin(), rows_.end(), [](const Picture& a, const Picture& b) {
      // Names are unique ignoring case, so no two keys are equal and the unstable std::sort still
      // gives one definite order.
      const auto ka = std::make_pair(base::UpperCase(a.category), base::UpperCase(a.name));
      const auto kb = std::make_pair(base::UpperCase(b.category), base::UpperCase(b.name));
      return ka < kb;
    });
  }
  std::vector<Picture>& Rows() { return rows_; }

 private:
  std::mt19937 rng_;
  std::set<std::string> names_;
  std::vector<Picture> rows_;
};

class DatasetModel : public AlbumTest, public testing::WithParamInterface<bool> {
 protected:
  void Open(engine::TSoloTable& t) {
    t.SetCacheDisabled(GetParam());
    t.SetIndexName("FNAMECAT");
    t.Open();
  }
  void Write(engine::TSoloTable& t, const Picture& p) {
    t.SetFieldValues("FILENAME", p.name);
    // An empty string is expected to be stored as null, which Check tests for both CATEGORY and
    // NOTES.
    t.SetFieldValues("CATEGORY", p.category);
    t.SetFieldValues("PICDATE", base::Variant::Date(p.date));
    t.SetFieldValues("NOTES", p.notes);
    WriteBlob(t, p);
  }
  void WriteBlob(engine::TSoloTable& t, const Picture& p) {
    const std::string bytes = BlobBytes(p.seed, p.size);
    // The seed's parity picks the way in: even seeds assign the field value, odd ones write
    // through a BLOB stream, so one run covers both.
    if (p.seed % 2 == 0) {
      t.SetFieldValues("PICTURE", bytes);
    } else {
      auto s = t.CreateBlobStream(t.FindField("PICTURE"), data::bmWrite);
      s->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
  }
  static std::vector<std::string> Names(const std::vector<Picture>& rows) {
    std::vector<std::string> out;
    for (const Picture& p : rows) out.push_back(p.name);
    return out;
  }
  // The walk's names equal the model's order; every tenth row is compared whole.
  void Check(engine::TSoloTable& t, Model& m, const std::string& when) {
    // Edits since the last sort may have left the model out of order, and every comparison below
    // goes by position.
    m.Sort();
    ASSERT_EQ(Walk(t, "FILENAME"), Names(m.Rows())) << when;
    ASSERT_EQ(t.RecordCount(), static_cast<int>(m.Rows().size())) << when;
    for (size_t i = 0; i < m.Rows().size(); i += 10) {
      const Picture& p = m.Rows()[i];
      // Record numbers start at 1, so model row 10 is record 11.
      t.SetRecNo(static_cast<int>(i) + 1);
      ASSERT_EQ(t.RecNo(), static_cast<int>(i) + 1) << when;
      ASSERT_EQ(t.FieldValues("FILENAME").AsString(), p.name) << when;
      ASSERT_EQ(t.FieldValues("CATEGORY").IsNull(), p.category.empty()) << when;
      ASSERT_DOUBLE_EQ(t.FieldValues("PICDATE").AsDateTime(), p.date) << when;
      ASSERT_EQ(t.FieldValues("NOTES").IsNull(), p.notes.empty()) << when;
      const base::Variant blob = t.FieldValues("PICTURE");
      // A BLOB of size 0 may read back as null or as empty; both count as equal.
      ASSERT_EQ(blob.IsNull() ? std::string() : blob.AsString(), BlobBytes(p.seed, p.size)) << when;
    }
    for (size_t i = 0; i < m.Rows().size(); i += 7) {
      const Picture& p = m.Rows()[i];
      // The category is upper-cased and the name lower-cased, so a match depends on the
      // case-insensitive option. A row without a category is searched with an empty key, which
      // must find the null.
      const base::Variant key = base::Variant::Array({base::UpperCase(p.category), base::LowerCase(p.name)});
      ASSERT_TRUE(t.Locate("CATEGORY;FILENAME", key, data::loCaseInsensitive)) << when << " " << p.name;
      ASSERT_EQ(t.FieldValues("FILENAME").AsString(), p.name) << when;
      ASSERT_EQ(t.RecNo(), static_cast<int>(i) + 1) << when;
    }
  }
};

TEST_P(DatasetModel, RandomEditsKeepTheIndexOrderAndTheBlobs) {
  // A fixed seed repeats the same edits on every run with the same standard library.
  Model m(20449);
  engine::TSoloTable* t = &Pictures();
  t->CreateTable();
  Open(*t);
  uint32_t seeds = 1;
  auto new_picture = [&] {
    // A braced list is evaluated left to right, so seeds has already advanced when the note is
    // built: the picture with seed 1 may carry "note 2". The date is a whole day plus a whole
    // second of that day.
    Picture p{m.NewName(), m.NewCategory(), 40000.0 + m.Pick(5000) + m.Pick(86400) / 86400.0,
              seeds++, m.BlobSize(), m.Pick(3) ? "" : "note " + std::to_string(seeds)};
    return p;
  };
  for (int i = 0; i < kPictures; ++i) {
    const Picture p = new_picture();
    t->Append();
    Write(*t, p);
    t->Post();
    m.Add(p);
  }
  Check(*t, m, "after filling");
  for (int batch = 0; batch < kBatches; ++batch) {
    for (int e = 0; e < kEdits / kBatches; ++e) {
      // Sorted before each edit, so that a row index can be turned into a record number.
      m.Sort();
      // Of ten kinds, 0 to 3 change a key, 4 and 5 delete, 6 to 8 replace the BLOB (8 also moves
      // the date) and 9 appends.
      const int kind = m.Pick(10);
      // An empty table forces an append, because there is no row to pick.
      if (kind == 9 || m.Rows().empty()) {
        const Picture p = new_picture();
        t->Append();
        Write(*t, p);
        t->Post();
        m.Add(p);
        continue;
      }
      const size_t i = static_cast<size_t>(m.Pick(static_cast<int>(m.Rows().size())));
      t->SetRecNo(static_cast<int>(i) + 1);
      ASSERT_EQ(t->FieldValues("FILENAME").AsString(), m.Rows()[i].name);
      // Refers into the model's vector, so Rename also shows through p, and p must not be used
      // once Remove has shifted the rows.
      Picture& p = m.Rows()[i];
      if (kind < 4) {  // a key change
        t->Edit();
        if (m.Pick(2)) {
          const std::string n = m.NewName();
          t->SetFieldValues("FILENAME", n);
          m.Rename(i, n);
        } else {
          p.category = m.NewCategory();
          t->SetFieldValues("CATEGORY", p.category);
        }
        t->Post();
        ASSERT_EQ(t->FieldValues("FILENAME").AsString(), p.name);  // the record stays current
      } else if (kind < 6) {
        t->Delete();
        m.Remove(i);
      } else {  // a BLOB replacement, sometimes with a new date
        t->Edit();
        // A fresh seed changes the bytes and possibly the way WriteBlob stores them.
        p.seed = seeds++;
        p.size = m.BlobSize();
        WriteBlob(*t, p);
        if (kind == 8) {
          p.date += 1.5;
          t->SetFieldValues("PICDATE", base::Variant::Date(p.date));
        }
        t->Post();
      }
    }
    Check(*t, m, "after batch " + std::to_string(batch));
  }
  // The table objects go before the database closes, so t must be fetched again. The second Open
  // creates nothing: the rows have to come from storage.
  tables.clear();
  db->Close();
  db->Open();
  t = &Pictures();
  Open(*t);
  Check(*t, m, "after reconnecting");
}

INSTANTIATE_TEST_SUITE_P(RecordCache, DatasetModel, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           // The parameter says whether the cache is disabled, hence true reads
                           // "Disabled".
                           return info.param ? "Disabled" : "Enabled";
                         });

}  // namespace
}  // namespace engine_test
