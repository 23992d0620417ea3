// The annotation text: a picture's marks (stick notes, rectangles, lines and
// text labels) as one string of 8-bit characters, carried by TIFF tag 40000.
//
// Grammar ("(" and ")" literal, nothing between the items):
//   integer    "(" decimal digits of a 32-bit signed value, "-" first when
//              negative, ")"
//   Boolean    the integer 0 or 1 (read: anything but 0 is True)
//   string     an integer n, then exactly n characters as they are (they may
//              hold "(" and ")")
//   rectangle  four integers: Left, Top, Right, Bottom
//   font       colour (integer), name (string), size in points (integer),
//              italic, underline, strike-out, bold (Booleans, in this order)
//   text       empty without marks; else the mark count (integer), then each
//              mark: kind (integer), rectangle, visible (Boolean), colour
//              (integer), then the part of its kind:
//                1 stick note  text (string), font
//                2 rectangle   highlight, filled (Booleans), pen width
//                3 line        pen width, direction (integers)
//                4 text label  text (string), font
// Colours are the platform's 32-bit values (red in the low byte; system
// colours negative). Example, one green filled highlight rectangle:
//   (1)(2)(10)(20)(110)(70)(1)(65280)(1)(1)(4)
//
// Readers take a position that names the last character consumed (0: none
// yet, characters count from 1) and advance it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imaging {

enum TAnnotationKind : int32_t { akStickNote = 1, akRectangle = 2, akLine = 3, akTextLabel = 4 };

// TLineDirection.
enum TLineDirection : int32_t {
  ldHorizontalTop = 0,
  ldVerticalRight = 1,
  ldTopLeftBottomRight = 2,
  ldBottomLeftTopRight = 3,
};

struct TAnnotationRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TAnnotationRect&) const = default;
};

struct TAnnotationFont {
  int32_t Color = 0;
  std::string Name = "Arial";
  int32_t Size = 12;
  bool Italic = false, Underline = false, StrikeOut = false, Bold = false;
  bool operator==(const TAnnotationFont&) const = default;
};

// One mark; the fields a kind does not use keep their defaults.
struct TAnnotationMark {
  int32_t Kind = akRectangle;
  TAnnotationRect Rect;  // in picture pixels
  bool Visible = true;
  int32_t Color = 0;
  std::string Text;       // stick note, text label
  TAnnotationFont Font;   // stick note, text label
  bool Highlight = true;  // rectangle
  bool Filled = true;     // rectangle
  int32_t PenWidth = 4;   // rectangle, line
  int32_t Direction = ldTopLeftBottomRight;  // line
  bool operator==(const TAnnotationMark&) const = default;
};

// A new mark of kind 1 to 4 with that kind's defaults.
TAnnotationMark NewAnnotationMark(TAnnotationKind kind);

// Left and Top raised to the bounds', Right and Bottom lowered to them; an
// empty bounds leaves the rectangle as it is.
TAnnotationRect ClipToBounds(const TAnnotationRect& rect, const TAnnotationRect& bounds);

void WriteInteger(std::string& text, int32_t value);
void WriteBoolean(std::string& text, bool value);
void WriteString(std::string& text, const std::string& value);
void WriteRect(std::string& text, const TAnnotationRect& value);
void WriteFont(std::string& text, const TAnnotationFont& value);

// Raise base::Exception "Invalid position in ReadInteger" when the text ends
// before the closing ")", "( expected in ReadInteger" when the next character
// is not "(", and EConvertError for digits that are no 32-bit integer.
int32_t ReadInteger(const std::string& text, int64_t& position);
bool ReadBoolean(const std::string& text, int64_t& position);
// A length running past the end yields the characters there; a negative
// length raises "Invalid position in ReadString" (it would move backwards).
std::string ReadString(const std::string& text, int64_t& position);
TAnnotationRect ReadRect(const std::string& text, int64_t& position);
TAnnotationFont ReadFont(const std::string& text, int64_t& position);

// The marks as an annotation text, in their order (empty without marks).
std::string WriteAnnotations(const std::vector<TAnnotationMark>& marks);

// Replaces marks by the marks of text, each rectangle clipped to bounds. A
// kind outside 1..4 adds nothing and reads nothing more. At most
// text.size() / 3 marks are read, since each needs at least "(k)". On an
// error the marks read before it stay in marks and the error passes on.
void ReadAnnotations(const std::string& text, const TAnnotationRect& bounds,
                     std::vector<TAnnotationMark>& marks);

}  // namespace imaging
