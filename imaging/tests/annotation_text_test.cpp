/*
 * Checks the text form of picture annotations by writing marks, reading them back and feeding the
 * reader damaged text. A text is a mark count followed by each mark's kind and fields, with
 * numbers in parentheses and strings as a length followed by raw characters. Two sample marks and
 * a reading helper serve several of the tests.
 */
#include "imaging/formats/annotation_text.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"

namespace imaging {
namespace {

// Reading with this rectangle leaves the marks unclipped, so they can be compared with the ones
// written.
const TAnnotationRect kNoBounds{};

TAnnotationMark HighlightRectangle() {
  TAnnotationMark mark = NewAnnotationMark(akRectangle);
  mark.Rect = {10, 20, 110, 70};
  return mark;
}

TAnnotationMark HiNote() {
  TAnnotationMark mark = NewAnnotationMark(akStickNote);
  mark.Rect = {0, 0, 50, 30};
  mark.Text = "Hi";
  mark.Font.Bold = true;
  return mark;
}

std::vector<TAnnotationMark> Read(const std::string& text, TAnnotationRect bounds = kNoBounds) {
  std::vector<TAnnotationMark> marks;
  ReadAnnotations(text, bounds, marks);
  return marks;
}

TEST(AnnotationText, KnownTextsBothWays) {
  TAnnotationMark line = NewAnnotationMark(akLine);
  line.Rect = {1, 2, 3, 4};
  line.Direction = ldBottomLeftTopRight;
  TAnnotationMark label = NewAnnotationMark(akTextLabel);
  // The fields are written in this order, so the final (0) in the expected text is Bold; for
  // HiNote, which sets only Bold, it is (1).
  label.Font = {-2147483640, "DejaVu Sans", 9, true, true, true, false};  // a system colour
  const struct {
    std::vector<TAnnotationMark> marks;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{HighlightRectangle()}, "(1)(2)(10)(20)(110)(70)(1)(65280)(1)(1)(4)"},
      {{HighlightRectangle(), HiNote()},
       "(2)(2)(10)(20)(110)(70)(1)(65280)(1)(1)(4)(1)(0)(0)(50)(30)(1)(65535)(2)Hi(0)(5)Arial(12)(0)(0)(0)(1)"},
      {{line}, "(1)(3)(1)(2)(3)(4)(1)(8388608)(4)(3)"},
      {{label}, "(1)(4)(0)(0)(0)(0)(1)(65535)(4)Text(-2147483640)(11)DejaVu Sans(9)(1)(1)(1)(0)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteAnnotations(c.marks), c.text);
    EXPECT_EQ(Read(c.text), c.marks) << c.text;
  }
  EXPECT_TRUE(Read("(0)").empty());
}

TEST(AnnotationText, CountedStringsKeepParenthesesAndRunShortAtTheEnd) {
  TAnnotationMark note = HiNote();
  // Texts that look like syntax must survive, because the reader goes by the length and not by the
  // parentheses.
  for (const char* text : {"(3)", ")", "a(3)b((", ""}) {
    note.Text = text;
    EXPECT_EQ(Read(WriteAnnotations({note})), std::vector<TAnnotationMark>{note}) << text;
  }
  int64_t position = 0;
  EXPECT_EQ(ReadString("(9)abc", position), "abc");
  // The position moves by the stated length, 3 + 9 = 12, although the text is only 6 characters
  // long.
  EXPECT_EQ(position, 12);
}

TEST(AnnotationText, ReaderErrors) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"(1)(2)(10", "Invalid position in ReadInteger"},
      {"(1)(2)", "Invalid position in ReadInteger"},
      {"(", "Invalid position in ReadInteger"},
      {"3", "( expected in ReadInteger"},
      {"(1)(1)(0)(0)(1)(1)(1)(0)(-5)abcdefghijklmnopqrstuvwxyz", "Invalid position in ReadString"},
  };
  for (const auto& c : cases) {
    try {
      Read(c.text);
      // Without this line a text that raises nothing would pass unnoticed.
      ADD_FAILURE() << c.text;
    } catch (const base::Exception& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
  EXPECT_THROW(Read("(x)"), base::EConvertError);
  EXPECT_THROW(Read("()"), base::EConvertError);
}

TEST(AnnotationText, MarksBeforeAnErrorStay) {
  std::vector<TAnnotationMark> marks;
  EXPECT_THROW(ReadAnnotations("(2)(2)(10)(20)(110)(70)(1)(65280)(1)(1)(4)(3)(1)", kNoBounds, marks),
               base::Exception);
  // The second mark breaks off after its first coordinate, yet it is already in the list, so only
  // the first is compared.
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], HighlightRectangle());
}

TEST(AnnotationText, UnknownKindReadsNothingMore) {
  // Kind 5 is skipped; its "fields" are then taken as the next marks' kinds.
  const std::vector<TAnnotationMark> marks = Read("(2)(5)(2)(10)(20)(110)(70)(1)(65280)(1)(1)(4)");
  // The count of 2 is used up by the skipped kind and the rectangle.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].Kind, akRectangle);
  EXPECT_EQ(marks[0].Rect, (TAnnotationRect{10, 20, 110, 70}));
}

TEST(AnnotationText, RectanglesAreClippedToThePicture) {
  TAnnotationMark big = HighlightRectangle();
  big.Rect = {-5, -10, 500, 400};
  // Clipping happens on reading, as the writer is given no bounds.
  const std::vector<TAnnotationMark> marks = Read(WriteAnnotations({big}), {0, 0, 320, 200});
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].Rect, (TAnnotationRect{0, 0, 320, 200}));
}

TEST(AnnotationText, HugeAndNegativeCountsEndWithTheText) {
  std::string text = "(2147483647)";
  for (int i = 0; i < 1000; ++i) text += "(9)";
  // Each (9) is an unknown kind that uses up one of the count, so the missing number after 1000 of
  // them ends the loop early.
  EXPECT_THROW(Read(text), base::Exception);
  // A negative count reads no marks and leaves the rest of the text alone.
  EXPECT_TRUE(Read("(-7)(2)").empty());
}

}  // namespace
}  // namespace imaging
