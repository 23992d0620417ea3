/*
 * Turns a list of annotation marks into one flat text and back. An integer stands in parentheses,
 * a boolean is (0) or (1), and a string is its length in parentheses followed by its raw
 * characters. There are no field names, so the readers must take the fields in the order in which
 * the writers put them. The readers share a Position that counts the characters already consumed,
 * starting at 0. WriteAnnotations and ReadAnnotations put a count in front, then for each mark its
 * kind, the common fields and those of its kind.
 */
#include "imaging/annotation_text.h"

#include <algorithm>

#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace imaging {
namespace {

// Red is in the lowest byte: 65535 is 0x00FFFF, full red and green, and 8388608 is 0x800000, blue
// at half strength.
constexpr int32_t kYellow = 65535, kGreen = 65280, kNavy = 8388608;

// Asked by both the writer and the reader, so the two agree on which kinds carry a text and a
// font.
bool HasTextAndFont(int32_t kind) { return kind == akStickNote || kind == akTextLabel; }

}  // namespace

TAnnotationMark NewAnnotationMark(TAnnotationKind Kind) {
  TAnnotationMark mark;
  mark.Kind = Kind;
  switch (Kind) {
    case akStickNote: mark.Color = kYellow, mark.Text = "Stick Note"; break;
    case akRectangle: mark.Color = kGreen; break;
    case akLine: mark.Color = kNavy; break;
    case akTextLabel: mark.Color = kYellow, mark.Text = "Text"; break;
  }
  return mark;
}

// Empty Bounds mean no clipping. The result is not normalised: a Rect from 50 to 60 across,
// clipped to 0 to 40, gets Left 50 and Right 40.
TAnnotationRect ClipToBounds(const TAnnotationRect& Rect, const TAnnotationRect& Bounds) {
  if (Bounds.IsEmpty()) return Rect;
  return {std::max(Rect.Left, Bounds.Left), std::max(Rect.Top, Bounds.Top),
          std::min(Rect.Right, Bounds.Right), std::min(Rect.Bottom, Bounds.Bottom)};
}

void WriteInteger(std::string& Text, int32_t Value) {
  Text += '(';
  Text += base::IntToStr(Value);
  Text += ')';
}

void WriteBoolean(std::string& Text, bool Value) { WriteInteger(Text, Value ? 1 : 0); }

void WriteString(std::string& Text, const std::string& Value) {
  // The length counts bytes, so "Text" becomes "(4)Text". With it the value may itself contain
  // parentheses.
  WriteInteger(Text, static_cast<int32_t>(Value.size()));
  Text += Value;
}

void WriteRect(std::string& Text, const TAnnotationRect& Value) {
  for (int32_t v : {Value.Left, Value.Top, Value.Right, Value.Bottom}) WriteInteger(Text, v);
}

void WriteFont(std::string& Text, const TAnnotationFont& Value) {
  WriteInteger(Text, Value.Color);
  WriteString(Text, Value.Name);
  WriteInteger(Text, Value.Size);
  for (bool style : {Value.Italic, Value.Underline, Value.StrikeOut, Value.Bold}) WriteBoolean(Text, style);
}

// On return Position is the 1-based place of the closing parenthesis, which is also the count of
// characters consumed. In "(12)(5)" a call from 0 finds the digits at 2 and 3, stops at 4 and
// returns 12; the next call goes on from there. A text that ends before the closing parenthesis
// raises an exception.
int32_t ReadInteger(const std::string& Text, int64_t& Position) {
  const int64_t length = static_cast<int64_t>(Text.size());
  // Text[Position - 1] is the character at the 1-based Position.
  auto advance = [&] {
    if (++Position > length) base::Fail("Invalid position in ReadInteger");
  };
  advance();
  if (Text[static_cast<size_t>(Position - 1)] != '(') base::Fail("( expected in ReadInteger");
  advance();
  const int64_t first = Position;
  while (Text[static_cast<size_t>(Position - 1)] != ')') advance();
  return base::StrToInt(std::string_view(Text).substr(static_cast<size_t>(first - 1),
                                                      static_cast<size_t>(Position - first)));
}

bool ReadBoolean(const std::string& Text, int64_t& Position) { return ReadInteger(Text, Position) != 0; }

std::string ReadString(const std::string& Text, int64_t& Position) {
  const int32_t n = ReadInteger(Text, Position);
  if (n < 0) base::Fail("Invalid position in ReadString");
  // ReadInteger leaves Position within the text, so this is not negative. Taken as a 0-based
  // index, Position is the first character after the parenthesis.
  const int64_t left = static_cast<int64_t>(Text.size()) - Position;
  const int64_t taken = std::min<int64_t>(n, left);
  std::string value = Text.substr(static_cast<size_t>(Position), static_cast<size_t>(taken));
  // Moves by the full stored length even if the text was shorter. The integer that follows each
  // string in this format then raises, so a cut text is not accepted.
  Position += n;
  return value;
}

TAnnotationRect ReadRect(const std::string& Text, int64_t& Position) {
  TAnnotationRect r;
  r.Left = ReadInteger(Text, Position);
  r.Top = ReadInteger(Text, Position);
  r.Right = ReadInteger(Text, Position);
  r.Bottom = ReadInteger(Text, Position);
  return r;
}

TAnnotationFont ReadFont(const std::string& Text, int64_t& Position) {
  TAnnotationFont font;
  font.Color = ReadInteger(Text, Position);
  font.Name = ReadString(Text, Position);
  font.Size = ReadInteger(Text, Position);
  font.Italic = ReadBoolean(Text, Position);
  font.Underline = ReadBoolean(Text, Position);
  font.StrikeOut = ReadBoolean(Text, Position);
  font.Bold = ReadBoolean(Text, Position);
  return font;
}

std::string WriteAnnotations(const std::vector<TAnnotationMark>& Marks) {
  std::string text;
  // No marks give an empty text rather than "(0)"; ReadAnnotations turns an empty text back into
  // an empty list.
  if (Marks.empty()) return text;
  WriteInteger(text, static_cast<int32_t>(Marks.size()));
  for (const TAnnotationMark& mark : Marks) {
    WriteInteger(text, mark.Kind);
    WriteRect(text, mark.Rect);
    WriteBoolean(text, mark.Visible);
    WriteInteger(text, mark.Color);
    if (HasTextAndFont(mark.Kind)) {
      WriteString(text, mark.Text);
      WriteFont(text, mark.Font);
    } else if (mark.Kind == akRectangle) {
      WriteBoolean(text, mark.Highlight);
      WriteBoolean(text, mark.Filled);
      WriteInteger(text, mark.PenWidth);
    } else if (mark.Kind == akLine) {
      WriteInteger(text, mark.PenWidth);
      WriteInteger(text, mark.Direction);
    }
  }
  return text;
}

void ReadAnnotations(const std::string& Text, const TAnnotationRect& Bounds,
                     std::vector<TAnnotationMark>& Marks) {
  Marks.clear();
  if (Text.empty()) return;
  int64_t position = 0;
  // The shortest integer, such as "(0)", takes three characters, so a text cannot hold more marks
  // than a third of its length. A count of 999999 in a text of 30 characters is cut to 10, and a
  // negative count reads nothing.
  const int64_t count = std::min<int64_t>(ReadInteger(Text, position), static_cast<int64_t>(Text.size()) / 3);
  for (int64_t i = 0; i < count; ++i) {
    const int32_t kind = ReadInteger(Text, position);
    if (kind < akStickNote || kind > akTextLabel) continue;
    // The mark joins the list with the defaults of its kind and is then filled in place, so an
    // exception midway leaves it in Marks along with those before it.
    TAnnotationMark& mark = Marks.emplace_back(NewAnnotationMark(static_cast<TAnnotationKind>(kind)));
    // Clipping happens only on reading; WriteAnnotations stores the rectangle as it is.
    mark.Rect = ClipToBounds(ReadRect(Text, position), Bounds);
    mark.Visible = ReadBoolean(Text, position);
    mark.Color = ReadInteger(Text, position);
    if (HasTextAndFont(kind)) {
      mark.Text = ReadString(Text, position);
      mark.Font = ReadFont(Text, position);
    } else if (kind == akRectangle) {
      mark.Highlight = ReadBoolean(Text, position);
      mark.Filled = ReadBoolean(Text, position);
      mark.PenWidth = ReadInteger(Text, position);
    } else {
      mark.PenWidth = ReadInteger(Text, position);
      mark.Direction = ReadInteger(Text, position);
    }
  }
}

}  // namespace imaging
