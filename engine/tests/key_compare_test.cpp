/*
 * Checks the index key comparison against a table of expected signs, then checks that it orders
 * mixed values consistently. Records come from a builder over one layout that has a field of each
 * type under test. The table's cases run twice, once on whole records and once on the compact key
 * images planned for the index, and both must agree. Changing a rule of the comparison therefore
 * means keeping both routes in step.
 */
#include "engine/table_files/key_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/table_manager/key_images.h"
#include "record_builder.h"

namespace engine_test {
namespace {

using engine::FieldHeaderType;
using engine::IndexHeaderType;
using engine::TKeyOptions;

// Positions in the fields list below, used both to fill records and to name key fields in
// MakeIndex; -1 there means the record id.
enum { S, I, DT, F, W, B, WS, D, SI };

class KeyCompare : public ::testing::Test {
 protected:
  std::vector<FieldHeaderType> fields{
      {"S", engine::ftString, 9, false},   {"I", engine::ftInteger, 4, false},
      {"DT", engine::ftDateTime, 8, false}, {"F", engine::ftFloat, 8, false},
      {"W", engine::ftWord, 2, false},     {"B", engine::ftBoolean, 2, false},
      {"WS", engine::ftWideString, 12, false}, {"D", engine::ftDate, 8, false},
      {"SI", engine::ftSmallint, 2, false}};
  // Must stay declared after fields, because members are initialised in declaration order and this
  // one reads that list.
  engine::TRecordLayout layout = engine::ComputeLayout(fields, 4.5, "layout");
  Rec R() const { return Rec(layout); }
  // A negative n compares the full key; 0 compares no field and so gives 0.
  int32_t Cmp(const Rec& a, const Rec& b, const IndexHeaderType& ix, TKeyOptions o = {},
              int32_t n = -1) const {
    return engine::CompareIndexKeys(a.Data(), b.Data(), ix, n < 0 ? ix.FieldCount : n, layout,
                                    fields, o);
  }
  // The same comparison over the key images of the two records, made for
  // the one index: only its fields have a place.
  int32_t ImageCmp(const Rec& a, const Rec& b, const IndexHeaderType& ix, TKeyOptions o) const {
    engine::TKeyImages images;
    EXPECT_TRUE(images.Plan(fields, layout, {&ix}));
    std::vector<uint8_t> ia(static_cast<size_t>(images.ImageSize())), ib(ia.size());
    images.MakeImage(a.Data(), ia.data());
    images.MakeImage(b.Data(), ib.data());
    // Only the layout is swapped for that of the images; index and field definitions keep the
    // table's field numbers.
    return engine::CompareIndexKeys(ia.data(), ib.data(), ix, ix.FieldCount, images.Layout(), fields, o);
  }
};

// Takes its index by value, so the caller's copy stays ascending.
IndexHeaderType Desc(IndexHeaderType ix) {
  ix.Descending = 1;
  return ix;
}

TEST_F(KeyCompare, TableOfFieldRules) {
  // The three switches are, in order, exact date-times, ignoring case, and partial text match.
  const TKeyOptions exact{true, false, false}, ic{false, true, false}, partial{false, false, true};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In a day number with a fraction, times before 1899-12-30 run backwards: 01:00 on the 29th is
  // about -1.04 and 23:59:59 about -2.0. Comparing the plain numbers would put the later time
  // first.
  const double old1 = StampMs(1899, 12, 29, 1, 0, 0), old2 = StampMs(1899, 12, 29, 23, 59, 59, 123);
  const double y1850a = StampMs(1850, 6, 1, 8), y1850b = StampMs(1850, 6, 1, 20);
  const double now = StampMs(2026, 12, 21, 7, 30, 0, 1);
  struct Case {
    const char* what;
    Rec a, b;
    IndexHeaderType ix;
    TKeyOptions o;
    int32_t expected;
  };
  // Case can be ignored through a bit for one field, a flag for the whole index, or the option
  // passed with the call; the cases try each way alone.
  IndexHeaderType ci = MakeIndex({S});
  ci.CaseInsensitiveBits[0] = 1;
  IndexHeaderType ci_flag = MakeIndex({S});
  ci_flag.CaseInsensitive = 1;
  // Descending turns the sign round for fields, nulls included, but not for the record id: two
  // equal "b" texts with ids 1 and 2 still give -1. Ids compare unsigned, so -1 sorts after 1. The
  // tolerant date-time limit lies between the two gaps tried: 1 ms is about 1.16e-8 days and
  // counts as different, 0.4 ms is about 4.6e-9 days and counts as equal.
  const std::vector<Case> cases = {
      {"int -1 before 1", R().Put<int32_t>(I, -1), R().Put<int32_t>(I, 1), MakeIndex({I}), {}, -1},
      {"word 65535 after 1", R().Put<uint16_t>(W, 65535), R().Put<uint16_t>(W, 1), MakeIndex({W}), {}, 1},
      {"smallint -1 before 1", R().Put<int16_t>(SI, -1), R().Put<int16_t>(SI, 1), MakeIndex({SI}), {}, -1},
      {"null before 0", R().Null(I), R().Put<int32_t>(I, 0), MakeIndex({I}), {}, -1},
      {"null after 0 descending", R().Null(I), R().Put<int32_t>(I, 0), Desc(MakeIndex({I})), {}, 1},
      {"two nulls: next field decides", R().Null(I).Put<int16_t>(SI, 2), R().Null(I).Put<int16_t>(SI, 1),
       MakeIndex({I, SI}), {}, 1},
      {"field outside the key", R().Put<int16_t>(SI, 2), R().Put<int16_t>(SI, 1), MakeIndex({I}), {}, 0},
      {"descending string, id ascends", R().Str(S, "b").Id(1), R().Str(S, "b").Id(2),
       Desc(MakeIndex({S, -1})), {}, -1},
      {"descending string", R().Str(S, "a").Id(1), R().Str(S, "b").Id(2), Desc(MakeIndex({S, -1})), {}, 1},
      {"id unsigned", R().Id(-1), R().Id(1), MakeIndex({-1}), {}, 1},
      {"case bit", R().Str(S, "abc"), R().Str(S, "ABC"), ci, {}, 0},
      {"case flag", R().Str(S, "abc"), R().Str(S, "ABC"), ci_flag, {}, 0},
      {"case switch", R().Str(S, "abc"), R().Str(S, "ABC"), MakeIndex({S}), ic, 0},
      {"case matters", R().Str(S, "abc"), R().Str(S, "ABC"), MakeIndex({S}), {}, -1},
      {"partial AB = ABC", R().Str(S, "AB"), R().Str(S, "ABC"), MakeIndex({S}), partial, 0},
      {"partial AA before AB", R().Str(S, "AA"), R().Str(S, "AB"), MakeIndex({S}), partial, -1},
      {"whole AB before ABC", R().Str(S, "AB"), R().Str(S, "ABC"), MakeIndex({S}), {}, -1},
      {"empty before text", R().Str(S, ""), R().Str(S, "a"), MakeIndex({S}), {}, -1},
      {"wide per unit", R().Wide(WS, u"ab"), R().Wide(WS, u"b"), MakeIndex({WS}), {}, -1},
      {"wide partial", R().Wide(WS, u"ab"), R().Wide(WS, u"abz"), MakeIndex({WS}), partial, 0},
      {"wide case", R().Wide(WS, u"Ab"), R().Wide(WS, u"aB"), MakeIndex({WS}), ic, 0},
      {"false before true", R().Put<uint8_t>(B, 0), R().Put<uint8_t>(B, 1), MakeIndex({B}), {}, -1},
      {"1 ms apart tolerant", R().Put(DT, now), R().Put(DT, now + 1), MakeIndex({DT}), {}, -1},
      {"1 ms apart exact", R().Put(DT, now + 1), R().Put(DT, now), MakeIndex({DT}), exact, 1},
      {"under 1e-8 days tolerant", R().Put(DT, now), R().Put(DT, now + 0.4), MakeIndex({DT}), {}, 0},
      {"pre-1899 same day tolerant", R().Put(DT, old1), R().Put(DT, old2), MakeIndex({DT}), {}, -1},
      {"pre-1899 same day exact", R().Put(DT, old1), R().Put(DT, old2), MakeIndex({DT}), exact, -1},
      {"1850 same day exact", R().Put(DT, y1850b), R().Put(DT, y1850a), MakeIndex({DT}), exact, 1},
      {"1850 before 1899", R().Put(DT, y1850b), R().Put(DT, old1), MakeIndex({DT}), {}, -1},
      {"1899-12-29 before 1899-12-30", R().Put(DT, old2), R().Put(DT, StampMs(1899, 12, 30)),
       MakeIndex({DT}), exact, -1},
      {"date 0 = date 1", R().Put<int32_t>(D, 0), R().Put<int32_t>(D, 1), MakeIndex({D}), exact, 0},
      {"NaN before numbers", R().Put(F, nan), R().Put(F, -1e300), MakeIndex({F}), {}, -1},
      {"number after NaN", R().Put(F, 0.0), R().Put(F, nan), MakeIndex({F}), {}, 1},
      {"NaN = NaN", R().Put(F, nan), R().Put(F, nan), MakeIndex({F}), {}, 0},
      {"NaN date-time", R().Put(DT, nan), R().Put(DT, now), MakeIndex({DT}), {}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cmp(c.a, c.b, c.ix, c.o), c.expected) << c.what;
    EXPECT_EQ(ImageCmp(c.a, c.b, c.ix, c.o), c.expected) << c.what << ", through the key images";
  }
  EXPECT_EQ(Cmp(R().Put<int32_t>(I, 1), R().Put<int32_t>(I, 2), MakeIndex({I}), {}, 0), 0);
  const Rec a = R().Put<int32_t>(I, 1).Put<int16_t>(SI, 2), b = R().Put<int32_t>(I, 1);
  EXPECT_EQ(Cmp(a, b, MakeIndex({I, SI}), {}, 1), 0);  // a field beyond the count
  EXPECT_EQ(Cmp(a, b, MakeIndex({I, SI}), {}, 2), 1);
}

// Whatever the values, the comparison is a consistent order: antisymmetric
// and transitive over a mix of times around 1899-12-30, nulls and NaN.
TEST_F(KeyCompare, DateTimesAndFloatsFormATotalOrder) {
  // The ten values and the null record make 1331 triples for each index and mode. Distinct stamps
  // here are at least 1 ms apart, a gap the tolerant mode can still tell.
  std::vector<Rec> recs;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {StampMs(1850, 1, 1), StampMs(1850, 1, 1, 23, 59, 59, 999), StampMs(1899, 12, 29),
                   StampMs(1899, 12, 29, 23, 59, 59, 123), StampMs(1899, 12, 30),
                   StampMs(1899, 12, 30, 0, 0, 0, 1), StampMs(2026, 1, 1), nan, -0.0, 1e300})
    recs.push_back(R().Put(DT, v).Put(F, v));
  recs.push_back(R().Null(DT).Null(F));
  for (const IndexHeaderType& ix : {MakeIndex({DT}), MakeIndex({F}), Desc(MakeIndex({DT}))})
    for (bool exact : {false, true}) {
      const TKeyOptions o{exact, false, false};
      for (const Rec& a : recs)
        for (const Rec& b : recs) {
          // Pairing a record with itself also forces a result of 0, as only 0 equals its own
          // negative.
          EXPECT_EQ(Cmp(a, b, ix, o), -Cmp(b, a, ix, o));
          for (const Rec& c : recs) {
            const bool chain = Cmp(a, b, ix, o) <= 0 && Cmp(b, c, ix, o) <= 0;
            // Reads as an implication: when a <= b and b <= c hold, a <= c must hold too; other
            // triples pass.
            EXPECT_TRUE(!chain || Cmp(a, c, ix, o) <= 0);
          }
        }
    }
}

// Texts that fill their field without a terminator are never read past it.
TEST_F(KeyCompare, UnterminatedTextStaysInItsField) {
  Rec a = R(), b = R();
  // Nine bytes are the full size of S, which leaves no room for a terminator.
  std::memset(a.Raw() + layout.FieldOffsets[S], 'x', 9);
  std::memset(b.Raw() + layout.FieldOffsets[S], 'x', 9);
  // A comparison running past S would meet this value in b alone and return something other than
  // 0.
  b.Put<int32_t>(I, 'y');  // the next field differs
  EXPECT_EQ(Cmp(a, b, MakeIndex({S})), 0);
  EXPECT_EQ(ImageCmp(a, b, MakeIndex({S}), {}), 0);
}

}  // namespace
}  // namespace engine_test
