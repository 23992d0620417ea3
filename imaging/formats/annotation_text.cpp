/*
 * Turns a list of annotation marks into one string of parenthesised integers and counted text, and
 * back. Each small Write function appends to the string and has a Read twin that consumes the same
 * items in the same order, moving one shared position along. WriteAnnotations and ReadAnnotations
 * drive them and branch on the kind for its own fields, so a change of field or order has to be
 * made on both sides. Malformed text makes the readers raise exceptions.
 */
#include "imaging/formats/annotation_text.h"

#include <algorithm>

#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace imaging {
namespace {

// Red is the low byte: 65535 is full red and green, 8388608 (0x800000) is half blue.
constexpr int32_t kYellow = 65535, kGreen = 65280, kNavy = 8388608;

// Used for both writing and reading, so the two agree on which kinds carry text.
bool HasTextAndFont(int32_t kind) { return kind == akStickNote || kind == akTextLabel; }

}  // namespace

// ReadAnnotations starts from this too, so a field the text does not carry holds the kind's
// default.
TAnnotationMark NewAnnotationMark(TAnnotationKind kind) {
  TAnnotationMark mark;
  mark.Kind = kind;
  switch (kind) {
    case akStickNote: mark.Color = kYellow, mark.Text = "Stick Note"; break;
    case akRectangle: mark.Color = kGreen; break;
    case akLine: mark.Color = kNavy; break;
    case akTextLabel: mark.Color = kYellow, mark.Text = "Text"; break;
  }
  return mark;
}

TAnnotationRect ClipToBounds(const TAnnotationRect& rect, const TAnnotationRect& bounds) {
  if (bounds.IsEmpty()) return rect;
  // A rectangle wholly outside comes back empty: Left 200, Right 300 in bounds 0 to 100 gives Left
  // 200, Right 100.
  return {std::max(rect.Left, bounds.Left), std::max(rect.Top, bounds.Top),
          std::min(rect.Right, bounds.Right), std::min(rect.Bottom, bounds.Bottom)};
}

void WriteInteger(std::string& text, int32_t value) {
  text += '(';
  text += base::IntToStr(value);
  text += ')';
}

void WriteBoolean(std::string& text, bool value) { WriteInteger(text, value ? 1 : 0); }

void WriteString(std::string& text, const std::string& value) {
  // The length counts bytes and goes first, so the characters need no escaping: "a(b" becomes
  // "(3)a(b".
  WriteInteger(text, static_cast<int32_t>(value.size()));
  text += value;
}

void WriteRect(std::string& text, const TAnnotationRect& value) {
  for (int32_t v : {value.Left, value.Top, value.Right, value.Bottom}) WriteInteger(text, v);
}

void WriteFont(std::string& text, const TAnnotationFont& value) {
  WriteInteger(text, value.Color);
  WriteString(text, value.Name);
  WriteInteger(text, value.Size);
  for (bool style : {value.Italic, value.Underline, value.StrikeOut, value.Bold}) WriteBoolean(text, style);
}

int32_t ReadInteger(const std::string& text, int64_t& position) {
  const int64_t length = static_cast<int64_t>(text.size());
  // text[position - 1] is the character at the 1-based position.
  auto advance = [&] {
    // Checked before each character is looked at, which keeps text[position - 1] inside the
    // string.
    if (++position > length) base::Fail("Invalid position in ReadInteger");
  };
  advance();
  if (text[static_cast<size_t>(position - 1)] != '(') base::Fail("( expected in ReadInteger");
  advance();
  // On "(12)" from position 0, first is 2 and the loop stops at 4, so the two digits from index 1
  // are converted. Position is left on the ")".
  const int64_t first = position;
  while (text[static_cast<size_t>(position - 1)] != ')') advance();
  return base::StrToInt(std::string_view(text).substr(static_cast<size_t>(first - 1),
                                                      static_cast<size_t>(position - first)));
}

bool ReadBoolean(const std::string& text, int64_t& position) { return ReadInteger(text, position) != 0; }

std::string ReadString(const std::string& text, int64_t& position) {
  const int32_t n = ReadInteger(text, position);
  if (n < 0) base::Fail("Invalid position in ReadString");
  // Position counts from 1 and names the last character used, so it is also the 0-based index of
  // the next one.
  const int64_t left = static_cast<int64_t>(text.size()) - position;
  const int64_t taken = std::min<int64_t>(n, left);
  std::string value = text.substr(static_cast<size_t>(position), static_cast<size_t>(taken));
  // Moves by the stated length even when fewer characters were there: "(5)ab" gives "ab" and
  // position 8, so the next read raises.
  position += n;
  return value;
}

TAnnotationRect ReadRect(const std::string& text, int64_t& position) {
  TAnnotationRect r;
  r.Left = ReadInteger(text, position);
  r.Top = ReadInteger(text, position);
  r.Right = ReadInteger(text, position);
  r.Bottom = ReadInteger(text, position);
  return r;
}

TAnnotationFont ReadFont(const std::string& text, int64_t& position) {
  TAnnotationFont font;
  font.Color = ReadInteger(text, position);
  font.Name = ReadString(text, position);
  font.Size = ReadInteger(text, position);
  font.Italic = ReadBoolean(text, position);
  font.Underline = ReadBoolean(text, position);
  font.StrikeOut = ReadBoolean(text, position);
  font.Bold = ReadBoolean(text, position);
  return font;
}

std::string WriteAnnotations(const std::vector<TAnnotationMark>& marks) {
  std::string text;
  if (marks.empty()) return text;
  WriteInteger(text, static_cast<int32_t>(marks.size()));
  for (const TAnnotationMark& mark : marks) {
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

void ReadAnnotations(const std::string& text, const TAnnotationRect& bounds,
                     std::vector<TAnnotationMark>& marks) {
  marks.clear();
  if (text.empty()) return;
  int64_t position = 0;
  // A negative count makes the loop do nothing.
  const int64_t count = std::min<int64_t>(ReadInteger(text, position), static_cast<int64_t>(text.size()) / 3);
  for (int64_t i = 0; i < count; ++i) {
    const int32_t kind = ReadInteger(text, position);
    if (kind < akStickNote || kind > akTextLabel) continue;
    // The mark is in the list before its fields are read, so an error partway leaves it there with
    // defaults in the unread fields.
    TAnnotationMark& mark = marks.emplace_back(NewAnnotationMark(static_cast<TAnnotationKind>(kind)));
    mark.Rect = ClipToBounds(ReadRect(text, position), bounds);
    mark.Visible = ReadBoolean(text, position);
    mark.Color = ReadInteger(text, position);
    if (HasTextAndFont(kind)) {
      mark.Text = ReadString(text, position);
      mark.Font = ReadFont(text, position);
    } else if (kind == akRectangle) {
      mark.Highlight = ReadBoolean(text, position);
      mark.Filled = ReadBoolean(text, position);
      mark.PenWidth = ReadInteger(text, position);
    } else {
      mark.PenWidth = ReadInteger(text, position);
      mark.Direction = ReadInteger(text, position);
    }
  }
}

}  // namespace imaging
