/*
 * Formats numbers and dates as text and parses them back, following one process-wide
 * TFormatSettings. The settings come from the C locale at first use, unless SetFormatSettings has
 * supplied them. Output runs through FormatDateTime, which interprets a picture string; input runs
 * through ParseDate and ParseTime, which advance a shared position so that the callers can insist
 * on the whole text being used.
 */
#include "platform/base/format.h"

#include <langinfo.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace base {

namespace {

std::mutex settings_mutex;
std::optional<TFormatSettings> current_settings;

// The width is a minimum: Pad(5, 2) gives "05", while width 1 adds no zeros.
std::string Pad(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

}  // namespace

TFormatSettings LocaleFormatSettings() {
  TFormatSettings s;
  const char* radix = nl_langinfo(RADIXCHAR);
  // Only a single-byte radix character is taken over; with a longer one the default separator
  // stays.
  if (radix && radix[0] && !radix[1]) s.DecimalSeparator = radix[0];
  // D_FMT is strftime's form, e.g. "%m/%d/%y", "%d.%m.%Y", "%Y-%m-%d".
  const std::string dfmt = nl_langinfo(D_FMT) ? nl_langinfo(D_FMT) : "";
  std::string order;
  char sep = 0;
  // Stops one short of the end, so a '%' is followed by a character that can be read.
  for (size_t i = 0; i + 1 < dfmt.size(); ++i) {
    if (dfmt[i] != '%') {
      if (!sep && !std::isalnum(static_cast<unsigned char>(dfmt[i]))) sep = dfmt[i];
      continue;
    }
    const char c = dfmt[++i];
    if (c == 'd' || c == 'e') order += 'd';
    if (c == 'm') order += 'm';
    if (c == 'y' || c == 'Y') order += 'y';
  }
  // A locale format that does not spell out day, month and year with a separator leaves the
  // default date settings in place.
  if (order.size() == 3 && sep) {
    s.DateSeparator = sep;
    std::string fmt;
    for (char c : order) {
      if (!fmt.empty()) fmt += sep;
      // "%d.%m.%Y" becomes "dd.mm.yyyy", while "%m/%d/%y" becomes "m/d/yyyy": the year is widened
      // to four digits, and day and month are doubled only for these two orders.
      fmt += c == 'y' ? "yyyy" : (order == "dmy" || order == "ymd" ? std::string(2, c) : std::string(1, c));
    }
    s.ShortDateFormat = fmt;
  }
  return s;
}

// The locale is read once, so setlocale has to run before the first call to have an effect. The
// lock covers the initialisation, not later use of the reference.
const TFormatSettings& FormatSettings() {
  std::lock_guard<std::mutex> lock(settings_mutex);
  if (!current_settings) current_settings = LocaleFormatSettings();
  return *current_settings;
}

void SetFormatSettings(const TFormatSettings& settings) {
  std::lock_guard<std::mutex> lock(settings_mutex);
  // Once settings exist this assigns into the same object, so references handed out earlier show
  // the new values. Call it while no other thread is formatting or parsing.
  current_settings = settings;
}

std::string FormatFloat2(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string out = buffer;
  // snprintf writes the C locale's radix, which may differ from DecimalSeparator. "%.2f" adds no
  // grouping, so at most one character is replaced.
  for (char& c : out)
    if (c == '.' || c == ',') c = FormatSettings().DecimalSeparator;
  return out;
}

// Rewrites the text with '.' and 'e' before converting: with ',' as separator, "-1,5E3" becomes
// "-1.5e3". Blanks are not trimmed, so " 1" is refused.
double StrToFloat(const std::string& s) {
  const char sep = FormatSettings().DecimalSeparator;
  auto fail = [&]() -> double { throw EConvertError("'" + s + "' is not a valid floating point value"); };
  // Only digits, one separator, a sign and an exponent: anything strtod would
  // also take (nan, inf, 0x1p3) is refused here.
  std::string normal;
  bool digits = false, point = false, exponent = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
      normal += c;
    } else if ((c == sep || c == '.') && !point && !exponent) {
      point = true;
      normal += '.';
    } else if ((c == 'e' || c == 'E') && digits && !exponent) {
      exponent = true;
      // The exponent needs digits of its own; without this reset "1e" would pass the check below.
      digits = false;
      normal += 'e';
    } else if ((c == '+' || c == '-') && (i == 0 || s[i - 1] == 'e' || s[i - 1] == 'E')) {
      normal += c;
    } else {
      return fail();
    }
  }
  // Refuses the empty text, a lone sign or separator, and an exponent without digits.
  if (!digits) return fail();
  const double value = std::strtod(normal.c_str(), nullptr);
  // Catches overflow, such as 1e999, which strtod turns into infinity.
  if (!std::isfinite(value)) return fail();
  return value;
}

namespace {

const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};
const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// The cast matters: tolower is undefined for negative char values, which bytes above 127 can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Length of the run of format[i]'s letter, in either case.
size_t RunOf(const std::string& format, size_t i) {
  const char c = Lower(format[i]);
  size_t n = 0;
  while (i + n < format.size() && Lower(format[i + n]) == c) ++n;
  return n;
}

// word must be in lower case, since only the format's characters are lowered.
bool StartsWithNoCase(const std::string& format, size_t i, const char* word) {
  for (size_t k = 0; word[k] != 0; ++k)
    if (i + k >= format.size() || Lower(format[i + k]) != word[k]) return false;
  return true;
}

}  // namespace

std::string FormatDateTime(const std::string& format, TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  // DayOfWeek counts from 1; the name tables start at 0 with Sunday.
  const int week_day = DayOfWeek(value) - 1;
  // Searched in the whole picture beforehand, because the hour is normally written before the
  // marker that changes it.
  const bool twelve_hours = format.find("am/pm") != std::string::npos ||
                            format.find("AM/PM") != std::string::npos;
  std::string out;
  // "m" or "mm" straight after an hour (no other date or time letter between)
  // means minutes.
  bool after_hour = false;
  for (size_t i = 0; i < format.size();) {
    const char c = Lower(format[i]);
    if (format[i] == '"' || format[i] == '\'') {
      // Quoted text is copied without its quotes and its letters are not interpreted. A missing
      // closing quote extends it to the end of the picture.
      const size_t end = format.find(format[i], i + 1);
      out += format.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? format.size() : end + 1;
      continue;
    }
    // Has to come before the letter switch, which would take the m of "am/pm" for a month. The
    // output follows the case of the picture, and hour 12 counts as PM.
    if (StartsWithNoCase(format, i, "am/pm")) {
      out += hour < 12 ? format.substr(i, 2)
                       : (std::isupper(static_cast<unsigned char>(format[i])) ? "PM" : "pm");
      i += 5;
      continue;
    }
    const bool letter = c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's' || c == 'z';
    // Other characters advance one byte at a time and are copied unchanged, so multi-byte text
    // passes through whole.
    const size_t n = letter ? RunOf(format, i) : 1;
    switch (c) {
      case 'y': out += n <= 2 ? Pad(year % 100, 2) : Pad(year, 4); break;
      case 'm':
        // In "h:mm dd/mm" the first mm prints minutes; dd clears after_hour, so the second prints
        // the month.
        if (after_hour && n <= 2) out += Pad(minute, n == 2 ? 2 : 1);
        else if (n <= 2) out += Pad(month, n == 2 ? 2 : 1);
        else out += n == 3 ? kShortMonths[month - 1] : kLongMonths[month - 1];
        break;
      case 'd':
        if (n <= 2) out += Pad(day, n == 2 ? 2 : 1);
        else out += n == 3 ? kShortDays[week_day] : kLongDays[week_day];
        break;
      case 'h': {
        // On the 12-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
        const int h = twelve_hours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        out += Pad(h, n >= 2 ? 2 : 1);
        break;
      }
      case 'n': out += Pad(minute, n >= 2 ? 2 : 1); break;
      case 's': out += Pad(second, n >= 2 ? 2 : 1); break;
      case 'z': out += Pad(msec, n >= 3 ? 3 : 1); break;
      default: out += format[i]; break;
    }
    // Separators and z leave the flag as it was, so the colon in "h:mm" does not break the link to
    // the hour.
    if (c == 'h') after_hour = true;
    else if (letter && c != 'z') after_hour = false;
    i += n;
  }
  return out;
}

namespace {

std::string ShortDatePicture() {
  std::string picture = FormatSettings().ShortDateFormat;
  // Brings the picture in line with DateSeparator, the only separator ParseDate accepts:
  // "m/d/yyyy" with '-' set prints as "m-d-yyyy".
  for (char& c : picture)
    if (c == '/' || c == '.' || c == '-') c = FormatSettings().DateSeparator;
  // The separator itself must not be read as a picture letter.
  return picture;
}

// Parses d, m and y in the order of the short date format.
bool ParseDate(const std::string& s, size_t& pos, TDateTime& out) {
  // Only the order of first appearance counts, not how often a letter is repeated, so "dd.mm.yyyy"
  // gives "dmy".
  std::string order;
  for (char c : FormatSettings().ShortDateFormat) {
    const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((lc == 'd' || lc == 'm' || lc == 'y') && order.find(lc) == std::string::npos) order += lc;
  }
  if (order.size() != 3) order = "mdy";
  int parts[3];
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (pos >= s.size() || s[pos] != FormatSettings().DateSeparator) return false;
      ++pos;
    }
    // At most four digits are taken per part, which also keeps atoi within range.
    const size_t start = pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < 4) ++pos;
    if (pos == start) return false;
    parts[k] = std::atoi(s.substr(start, pos - start).c_str());
  }
  int y = 0, m = 0, d = 0;
  for (int k = 0; k < 3; ++k) (order[static_cast<size_t>(k)] == 'y' ? y : order[static_cast<size_t>(k)] == 'm' ? m : d) = parts[k];
  // Two-digit years fall in 1950..2049: 49 becomes 2049 and 50 becomes 1950.
  if (y < 100) y += y < 50 ? 2000 : 1900;
  // Checked first because EncodeDate would throw its own message, whereas the callers report the
  // text they were given.
  if (!IsValidDate(y, m, d)) return false;
  out = EncodeDate(y, m, d);
  return true;
}

bool ParseTime(const std::string& s, size_t& pos, TDateTime& out) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  while (count < 3) {
    const size_t start = pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < 2) ++pos;
    // Also refuses a separator with nothing behind it, as in "12:".
    if (pos == start) return false;
    parts[count++] = std::atoi(s.substr(start, pos - start).c_str());
    if (pos < s.size() && s[pos] == FormatSettings().TimeSeparator) ++pos;
    else break;
  }
  // Hours and minutes are required; seconds may be missing and stay 0, so "9:05" is accepted.
  if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  out = EncodeTime(parts[0], parts[1], parts[2], 0);
  return true;
}

}  // namespace

std::string DateToStr(TDateTime value) { return FormatDateTime(ShortDatePicture(), value); }

std::string DateTimeToStr(TDateTime value) {
  const std::string sep(1, FormatSettings().TimeSeparator);
  // The picture uses nn, which means minutes wherever it stands, and has no am/pm marker, so hours
  // run from 0 to 23.
  return DateToStr(value) + " " + FormatDateTime("h" + sep + "nn" + sep + "ss", value);
}

TDateTime StrToDate(const std::string& s) {
  const std::string t = Trim(s);
  size_t pos = 0;
  TDateTime date;
  // Text left over after the date, a time included, is an error here. date is read only after
  // ParseDate has set it.
  if (!ParseDate(t, pos, date) || pos != t.size()) throw EConvertError("'" + s + "' is not a valid date");
  return date;
}

TDateTime StrToDateTime(const std::string& s) {
  const std::string t = Trim(s);
  size_t pos = 0;
  TDateTime date, time = 0;
  bool ok = ParseDate(t, pos, date);
  // The time is optional: a date alone keeps time at 0, which is midnight.
  if (ok && pos < t.size()) {
    while (pos < t.size() && t[pos] == ' ') ++pos;
    ok = ParseTime(t, pos, time) && pos == t.size();
  }
  if (!ok) throw EConvertError("'" + s + "' is not a valid date and time");
  // A plain sum would give the wrong time of day for dates before 1899-12-30.
  return ComposeDateTime(date, time);
}

}  // namespace base
