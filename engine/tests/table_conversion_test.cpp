// Tables of older format versions, written here byte by byte from their old
// layouts, opened by the engine: converted to the current layout with every
// value intact, read in place when opened read-only, and left untouched by
// a conversion that fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "engine/table_files/record_crypto.h"
#include "engine_fixture.h"
#include "record_builder.h"

namespace engine_test {
namespace {

using engine::TSoloDatasetBase;
using engine::TSoloDataManager;

class Bytes {
 public:
  void I32(int32_t v) { Put(&v, 4); }
  void F64(double v) { Put(&v, 8); }
  void U8(uint8_t v) { b_.push_back(v); }
  void Zeros(size_t n) { b_.insert(b_.end(), n, 0); }
  void ShortString(const std::string& s, size_t width) {
    U8(static_cast<uint8_t>(s.size()));
    Put(s.data(), s.size());
    Zeros(width - 1 - s.size());
  }
  void Put(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
  }
  std::vector<uint8_t>& Data() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <typename T>
T At(const std::vector<uint8_t>& b, size_t at) {
  T v{};
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

struct Person {
  std::string name;
  double taken;  // 0: null
  int32_t id;
};
const Person kPeople[] = {{"Bob", StampMs(2019, 5, 1, 10, 30), 1},
                          {"alice", 0, 2},
                          {"Carl", StampMs(2001, 1, 31, 23, 59, 59, 120), 3}};
// Record numbers in TAKEN order: the null first.
const int32_t kByTaken[] = {1, 2, 0};

// A table "people" of an old version: the record id ID (auto-increment),
// NAME string of 20 characters, TAKEN date-time, optionally a BLOB field;
// the indexes "@ID" and "ByTaken". Old layouts: a 56-byte table header,
// 32-byte field headers, 21-byte index names, no index options byte, and
// below version 1.24 eight null-flag bytes per record.
class OldTable : public DirectoryDatabaseTest {
 protected:
  struct Spec {
    double version;
    std::string password;  // non-empty: encrypted records
    bool blob = false;
  };

  std::string Path(const std::string& ext) const { return dir / ("people" + ext); }

  void Write(const Spec& s) {
    std::vector<engine::FieldHeaderType> fields = {{"NAME", engine::ftString, 21, false},
                                                   {"TAKEN", engine::ftDateTime, 8, false}};
    if (s.blob) fields.push_back({"PICTURE", engine::ftBlob, 0, false});
    const engine::TRecordLayout l = engine::ComputeLayout(fields, s.version, "layout");
    Bytes dat;
    dat.I32(3);  // LastRecordId
    dat.ShortString("ID", 24);
    dat.I32(static_cast<int32_t>(fields.size()));
    dat.I32(3);  // RecordCount
    dat.Zeros(4);
    dat.F64(s.version);
    dat.U8(engine::kRecordIdAutoInc);
    dat.U8(0);  // no BLOB compression
    dat.U8(s.password.empty() ? 0 : 1);
    dat.U8(7);
    dat.I32(7);  // ChangeCounter
    for (const auto& f : fields) {
      dat.ShortString(f.FieldName, 21);
      dat.U8(static_cast<uint8_t>(f.FieldType));
      dat.Zeros(2);
      dat.I32(f.FieldSize);
      dat.U8(0);
      dat.Zeros(3);
    }
    EXPECT_EQ(static_cast<int32_t>(dat.Data().size()), l.HeaderLength);
    for (const Person& p : kPeople) {
      Rec r(l);
      r.Str(0, p.name).Id(p.id);
      if (p.taken == 0) r.Null(1); else r.Put(1, p.taken);
      if (s.blob) r.Null(2);
      if (!s.password.empty()) engine::ChangeBufferEncryption(r.Raw(), l.DataSize, l.CrcOffset, s.password, true);
      dat.Put(r.Data(), r.Bytes().size());
    }
    WriteFile(Path(".dat"), dat.Data());

    Bytes idx;
    idx.I32(7);
    idx.I32(2);
    idx.F64(s.version);
    const struct { const char* name; int32_t field; } defs[] = {{"@ID", -1}, {"ByTaken", 1}};
    for (const auto& d : defs) {
      idx.ShortString(d.name, 21);
      idx.I32(1);
      idx.I32(d.field);
      idx.U8(1);  // ascending
      idx.U8(0);
      idx.U8(0);
      idx.U8(0);
    }
    for (int32_t n : {0, 1, 2}) idx.I32(n);
    for (int32_t n : kByTaken) idx.I32(n);
    WriteFile(Path(".idx"), idx.Data());

    if (s.blob) {  // the oldest BLOB map: the image itself, no record has a value
      Bytes bif;
      bif.I32(512);  // block size
      bif.I32(0);    // free runs
      bif.I32(1);    // BLOB fields
      bif.I32(3);    // records
      bif.F64(s.version);
      bif.Zeros(3 * 32);
      WriteFile(Path(".bif"), bif.Data());
      WriteFile(Path(".bdf"), {});
    }
  }

  TSoloDataManager* Open(TSoloDatasetBase& ds, const Spec& s, bool read_only = false) {
    ds.SetPassword(s.password);
    ds.SetReadOnly(read_only);
    return Connect(db, "people", ds);
  }

  // Every value as the engine reads it.
  void ExpectPeople(TSoloDataManager* m) {
    ASSERT_EQ(m->Header().RecordCount, 3);
    std::vector<uint8_t> rec(static_cast<size_t>(m->RecordSize()));
    const engine::TRecordLayout& l = m->Layout();
    for (int32_t n = 0; n < 3; ++n) {
      m->ReadRecord(n, rec.data());  // an encrypted record checks its CRC string here
      const Person& p = kPeople[n];
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data())), p.name) << n;
      EXPECT_EQ(At<int32_t>(rec, static_cast<size_t>(l.DataSize)), p.id) << n;
      const bool null = (rec[static_cast<size_t>(l.NullOffset)] >> 1) & 1;
      EXPECT_EQ(null, p.taken == 0) << n;
      if (p.taken != 0) {
        EXPECT_EQ(At<double>(rec, static_cast<size_t>(l.FieldOffsets[1])), p.taken) << n;
      }
    }
  }
};

TEST_F(OldTable, ConvertsEveryOldLayoutWithItsValues) {
  const struct {
    Spec spec;
    bool case_insensitive_index;  // "@@NAME" is added below version 2.099
  } cases[] = {{{1.2, ""}, true}, {{1.2, "secret"}, true}, {{2.0, ""}, true}, {{2.15, "pw"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec.version);
    Write(c.spec);
    {
      TSoloDatasetBase ds;
      TSoloDataManager* m = Open(ds, c.spec);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->Header().Version, engine::internalCurrentVersion);
      ExpectPeople(m);
      m->DisconnectDataset(&ds);
    }
    // The files as an independent reader sees them: current headers, records
    // at H + n * R with the null flags and CRC string at their new places.
    const std::vector<uint8_t> dat = FileBytes(Path(".dat"));
    const size_t h = 284 + 2 * 267, r = 29 + 32;
    ASSERT_EQ(dat.size(), h + 3 * r);
    EXPECT_EQ(At<double>(dat, 268), 4.5);
    EXPECT_EQ(At<int32_t>(dat, 264), 3);
    EXPECT_EQ(dat[4], 2);  // "ID" in its 256 bytes
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&dat[284 + 267 + 1]), 5), "TAKEN");
    for (size_t n = 0; n < 3; ++n) {
      EXPECT_EQ(At<int32_t>(dat, h + n * r + 29), kPeople[n].id);
      EXPECT_EQ(dat[h + n * r + 33], kPeople[n].taken == 0 ? 2 : 0);
      if (c.spec.password.empty())
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&dat[h + n * r])), kPeople[n].name);
      else
        EXPECT_EQ(dat[h + n * r + 34], 8);  // the CRC string's length byte
    }
    const std::vector<uint8_t> idx = FileBytes(Path(".idx"));
    ASSERT_GE(idx.size(), 16u);
    EXPECT_EQ(At<double>(idx, 8), 4.5);
    EXPECT_EQ(At<int32_t>(idx, 4), c.case_insensitive_index ? 3 : 2);
    EXPECT_EQ(idx[16], 3);  // "@ID" in its 256 bytes
    EXPECT_FALSE(std::filesystem::exists(Path(".dat.cvt")));
    EXPECT_FALSE(std::filesystem::exists(Path(".dat.old")));

    TSoloDatasetBase again;
    TSoloDataManager* m = Open(again, c.spec);
    ASSERT_NE(m, nullptr);
    ExpectPeople(m);
    const int32_t by_taken = m->IndexCount() > 1 && m->Index(1).IndexName == "ByTaken" ? 1 : -1;
    ASSERT_EQ(by_taken, 1);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(m->IndexArray(1)[i], kByTaken[i]);
    if (c.case_insensitive_index) {
      ASSERT_EQ(m->IndexCount(), 3);
      EXPECT_EQ(m->Index(2).IndexName, "@@NAME");
      EXPECT_EQ(m->IndexArray(2)[0], 1);  // "alice" first, whatever its case
    }
    m->DisconnectDataset(&again);
  }
}

TEST_F(OldTable, ReadOnlyOpenReadsTheOldLayoutInPlace) {
  for (const Spec& s : {Spec{1.2, "secret", true}, Spec{2.0, ""}}) {
    SCOPED_TRACE(s.version);
    Write(s);
    const std::vector<uint8_t> dat = FileBytes(Path(".dat")), idx = FileBytes(Path(".idx"));
    TSoloDatasetBase ds;
    TSoloDataManager* m = Open(ds, s, true);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Header().Version, s.version);
    ExpectPeople(m);
    m->DisconnectDataset(&ds);
    EXPECT_EQ(FileBytes(Path(".dat")), dat);
    EXPECT_EQ(FileBytes(Path(".idx")), idx);
  }
}

TEST_F(OldTable, RefusedOrFailedConversionLeavesTheOldFiles) {
  const struct {
    Spec spec;
    std::string blocker;  // a folder in the way of a new file
    std::string message;
  } cases[] = {
      {{1.2, "", true}, "",
       "Error in TSoloDataManager.ConvertToCurrentTable - this table format is not supported, "
       "version = 1.20"},
      {{2.0, ""}, ".idx.cvt", ""},
      {{1.2, "pw"}, ".dat.cvt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec.version);
    Write(c.spec);
    if (!c.blocker.empty()) std::filesystem::create_directory(Path(c.blocker));
    const std::vector<uint8_t> dat = FileBytes(Path(".dat")), idx = FileBytes(Path(".idx"));
    TSoloDatasetBase ds;
    ds.SetPassword(c.spec.password);
    ds.SetDatabase(&db);
    TSoloDataManager* m = engine::slGetDataManager("people", db.Handle());
    bool opened = false;
    const std::string error = Error([&] { opened = m->ConnectDataset(&ds) == engine::kOpenOk; });
    if (opened) m->DisconnectDataset(&ds); else engine::slReleaseDataManager(m);
    EXPECT_FALSE(error.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(error.substr(0, c.message.size()), c.message);
    }
    EXPECT_EQ(FileBytes(Path(".dat")), dat);
    EXPECT_EQ(FileBytes(Path(".idx")), idx);
    for (const char* ext : {".dat.cvt", ".idx.cvt", ".dat.old", ".idx.old"})
      if (c.blocker != ext) {
        EXPECT_FALSE(std::filesystem::exists(Path(ext))) << ext;
      }
    if (!c.blocker.empty()) std::filesystem::remove(Path(c.blocker));
  }
}

TEST_F(OldTable, BlobMapsBetweenTheOldAndTheCompressedFormatAreRefused) {
  Write({2.0, "", true});
  TSoloDatasetBase ds;
  int result = 0;
  ds.SetDatabase(&db);
  TSoloDataManager* m = engine::slGetDataManager("people", db.Handle());
  m->OpenFiles(false);
  EXPECT_EQ(Error([&] { m->LoadBLOBHeaders(); }).substr(0, 25), "Unsupported table format.");
  m->CloseFiles();
  engine::slReleaseDataManager(m);
  EXPECT_EQ(Connect(db, "people", ds, &result), nullptr);
  EXPECT_EQ(result, engine::kOpenFailed);
}

}  // namespace
}  // namespace engine_test
