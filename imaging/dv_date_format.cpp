// FormatDateWith / FormatTimeWith: the class library's date and time
// formatting, reduced to the tokens its short date and long time formats use.
#include <cctype>
#include <cstdio>

#include "imaging/dv_misc.h"

namespace imaging {

namespace {

// Indexed by month - 1, as FormatDateTime takes months from 1 to 12.
const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};
// Indexed by DayOfWeek(value) - 1, so the value 1 has to stand for Sunday and the order must
// follow it.
const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// The width is a minimum and never cuts: Number(5, 2) gives "05", Number(123, 1) gives "123".
std::string Number(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

// Length of the run of one letter from i, ignoring case. Needs i < f.size() and then answers at
// least 1, which keeps the main loop moving.
size_t RunOf(const std::string& f, size_t i) {
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
  size_t n = 0;
  while (i + n < f.size() && std::tolower(static_cast<unsigned char>(f[i + n])) == c) ++n;
  return n;
}

// Only f is lowered, so word must be given in lower case.
bool StartsWithNoCase(const std::string& f, size_t i, const char* word) {
  for (size_t k = 0; word[k] != 0; ++k)
    if (i + k >= f.size() || std::tolower(static_cast<unsigned char>(f[i + k])) != word[k])
      return false;
  return true;
}

std::string FormatDateTime(const std::string& f, base::TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  base::DecodeDate(value, year, month, day);
  base::DecodeTime(value, hour, minute, second, msec);
  const int week_day = base::DayOfWeek(value) - 1;
  // Looked up before the loop, because an hour may stand ahead of the marker that switches it to
  // twelve hours.
  const bool twelve_hours = f.find("am/pm") != std::string::npos ||
                            f.find("AM/PM") != std::string::npos;
  std::string out;
  bool after_hour = false;
  for (size_t i = 0; i < f.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    // Tokens inside quotes are not expanded; with no closing quote the rest of the format is taken
    // as text.
    if (f[i] == '"' || f[i] == '\'') {
      const size_t end = f.find(f[i], i + 1);
      out += f.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? f.size() : end + 1;
      continue;
    }
    // Tested ahead of the switch, or the m of the marker would come out as a month or minute. The
    // morning text is cut from the format itself and so keeps its case.
    if (StartsWithNoCase(f, i, "am/pm")) {
      out += hour < 12 ? f.substr(i, 2) : (std::isupper(static_cast<unsigned char>(f[i])) ? "PM" : "pm");
      i += 5;
      continue;
    }
    const size_t n = (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's' || c == 'z')
                         ? RunOf(f, i)
                         : 1;
    const size_t use = n;
    switch (c) {
      case 'y': out += use <= 2 ? Number(year % 100, 2) : Number(year, 4); break;
      case 'm':
        // One or two letters mean minutes when an hour came last: at 9:05 "h:mm" gives "9:05",
        // while in "d/m" the m is the month.
        if (after_hour && use <= 2) out += Number(minute, use == 2 ? 2 : 1);
        else if (use <= 2) out += Number(month, use == 2 ? 2 : 1);
        else out += use == 3 ? kShortMonths[month - 1] : kLongMonths[month - 1];
        break;
      case 'd':
        if (use <= 2) out += Number(day, use == 2 ? 2 : 1);
        else out += use == 3 ? kShortDays[week_day] : kLongDays[week_day];
        break;
      case 'h': {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int h = twelve_hours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        out += Number(h, use >= 2 ? 2 : 1);
        break;
      }
      case 'n': out += Number(minute, use >= 2 ? 2 : 1); break;
      case 's': out += Number(second, use >= 2 ? 2 : 1); break;
      case 'z': out += Number(msec, use >= 3 ? 3 : 1); break;
      default: out += f[i]; break;
    }
    // Separators, quoted text and z leave the flag alone, so the colon in "h:mm" does not end the
    // hour's effect. Another token does, which makes a second m run a month again.
    if (c == 'h') after_hour = true;
    else if (c == 'd' || c == 'y' || c == 'm' || c == 's' || c == 'n') after_hour = false;
    i += n;
  }
  return out;
}

}  // namespace

std::string FormatDateWith(const std::string& Format, base::TDateTime DateTime) {
  return FormatDateTime(Format, DateTime);
}

std::string FormatTimeWith(const std::string& Format, base::TDateTime DateTime) {
  return FormatDateTime(Format, DateTime);
}

}  // namespace imaging
