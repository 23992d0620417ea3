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

std::string Pad(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

}  // namespace

TFormatSettings LocaleFormatSettings() {
  TFormatSettings s;
  const char* radix = nl_langinfo(RADIXCHAR);
  if (radix && radix[0] && !radix[1]) s.DecimalSeparator = radix[0];
  // D_FMT is strftime's form, e.g. "%m/%d/%y", "%d.%m.%Y", "%Y-%m-%d".
  const std::string dfmt = nl_langinfo(D_FMT) ? nl_langinfo(D_FMT) : "";
  std::string order;
  char sep = 0;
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
  if (order.size() == 3 && sep) {
    s.DateSeparator = sep;
    std::string fmt;
    for (char c : order) {
      if (!fmt.empty()) fmt += sep;
      fmt += c == 'y' ? "yyyy" : (order == "dmy" || order == "ymd" ? std::string(2, c) : std::string(1, c));
    }
    s.ShortDateFormat = fmt;
  }
  return s;
}

const TFormatSettings& FormatSettings() {
  std::lock_guard<std::mutex> lock(settings_mutex);
  if (!current_settings) current_settings = LocaleFormatSettings();
  return *current_settings;
}

void SetFormatSettings(const TFormatSettings& settings) {
  std::lock_guard<std::mutex> lock(settings_mutex);
  current_settings = settings;
}

std::string FormatFloat2(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string out = buffer;
  for (char& c : out)
    if (c == '.' || c == ',') c = FormatSettings().DecimalSeparator;
  return out;
}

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
      digits = false;
      normal += 'e';
    } else if ((c == '+' || c == '-') && (i == 0 || s[i - 1] == 'e' || s[i - 1] == 'E')) {
      normal += c;
    } else {
      return fail();
    }
  }
  if (!digits) return fail();
  const double value = std::strtod(normal.c_str(), nullptr);
  if (!std::isfinite(value)) return fail();
  return value;
}

std::string FormatDateTime(const std::string& format, TDateTime value) {
  int y, mo, d, h, mi, sec, ms;
  DecodeDate(value, y, mo, d);
  DecodeTime(value, h, mi, sec, ms);
  std::string out;
  bool after_hour = false;
  size_t i = 0;
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < format.size() && std::tolower(static_cast<unsigned char>(format[i + n])) == c) ++n;
    return n;
  };
  while (i < format.size()) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    if (format[i] == '"' || format[i] == '\'') {
      const size_t close = format.find(format[i], i + 1);
      const size_t stop = close == std::string::npos ? format.size() : close;
      out += format.substr(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    size_t n = 0;
    if (c == 'y') {
      n = run('y');
      out += n <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
    } else if (c == 'm') {
      n = std::min<size_t>(run('m'), 2);
      const int v = after_hour ? mi : mo;
      out += n == 2 ? Pad(v, 2) : std::to_string(v);
      after_hour = false;
    } else if (c == 'd') {
      n = std::min<size_t>(run('d'), 2);
      out += n == 2 ? Pad(d, 2) : std::to_string(d);
    } else if (c == 'h') {
      n = std::min<size_t>(run('h'), 2);
      out += n == 2 ? Pad(h, 2) : std::to_string(h);
      after_hour = true;
    } else if (c == 'n') {
      n = std::min<size_t>(run('n'), 2);
      out += n == 2 ? Pad(mi, 2) : std::to_string(mi);
    } else if (c == 's') {
      n = std::min<size_t>(run('s'), 2);
      out += n == 2 ? Pad(sec, 2) : std::to_string(sec);
    } else if (c == 'z') {
      n = run('z');
      out += n >= 3 ? Pad(ms, 3) : std::to_string(ms);
    } else {
      n = 1;
      out += format[i];
    }
    i += n;
  }
  return out;
}

namespace {

std::string ShortDatePicture() {
  std::string picture = FormatSettings().ShortDateFormat;
  for (char& c : picture)
    if (c == '/' || c == '.' || c == '-') c = FormatSettings().DateSeparator;
  // The separator itself must not be read as a picture letter.
  return picture;
}

// Parses d, m and y in the order of the short date format.
bool ParseDate(const std::string& s, size_t& pos, TDateTime& out) {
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
    const size_t start = pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < 4) ++pos;
    if (pos == start) return false;
    parts[k] = std::atoi(s.substr(start, pos - start).c_str());
  }
  int y = 0, m = 0, d = 0;
  for (int k = 0; k < 3; ++k) (order[static_cast<size_t>(k)] == 'y' ? y : order[static_cast<size_t>(k)] == 'm' ? m : d) = parts[k];
  if (y < 100) y += y < 50 ? 2000 : 1900;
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
    if (pos == start) return false;
    parts[count++] = std::atoi(s.substr(start, pos - start).c_str());
    if (pos < s.size() && s[pos] == FormatSettings().TimeSeparator) ++pos;
    else break;
  }
  if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  out = EncodeTime(parts[0], parts[1], parts[2], 0);
  return true;
}

}  // namespace

std::string DateToStr(TDateTime value) { return FormatDateTime(ShortDatePicture(), value); }

std::string DateTimeToStr(TDateTime value) {
  const std::string sep(1, FormatSettings().TimeSeparator);
  return DateToStr(value) + " " + FormatDateTime("h" + sep + "nn" + sep + "ss", value);
}

TDateTime StrToDate(const std::string& s) {
  const std::string t = Trim(s);
  size_t pos = 0;
  TDateTime date;
  if (!ParseDate(t, pos, date) || pos != t.size()) throw EConvertError("'" + s + "' is not a valid date");
  return date;
}

TDateTime StrToDateTime(const std::string& s) {
  const std::string t = Trim(s);
  size_t pos = 0;
  TDateTime date, time = 0;
  bool ok = ParseDate(t, pos, date);
  if (ok && pos < t.size()) {
    while (pos < t.size() && t[pos] == ' ') ++pos;
    ok = ParseTime(t, pos, time) && pos == t.size();
  }
  if (!ok) throw EConvertError("'" + s + "' is not a valid date and time");
  return ComposeDateTime(date, time);
}

}  // namespace base
