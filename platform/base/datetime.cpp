/*
 * Converts TDateTime day counts to and from civil dates, DOS dates, Unix seconds and FILETIME. The
 * decoding functions all go through Split, so date, time of day and weekday agree even when
 * rounding carries a value over midnight. Unix conversions apply the process's time zone through
 * localtime_r and mktime, and the FILETIME pair builds on them, handling milliseconds separately
 * because Unix seconds have none.
 */
#include "platform/base/datetime.h"

#include <chrono>
#include <cmath>
#include <string>

#include "platform/base/exception.h"

namespace base {

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February therefore
  // belong to the year before. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, and the
  // result is 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to get a floor; yoe then
  // stays within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // Floor division again, so that doe stays within 0..146096 for days before the first era.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365; without this the last day of a leap year would
  // count as the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Needs month already set: January and February go back to the following calendar year.
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// Splits a TDateTime into whole days and milliseconds of the day, rounding
// to the nearest millisecond.
void Split(TDateTime value, int64_t& days, int64_t& msecs) {
  // Truncation and the unsigned fraction go together: -1.25 gives day -1 and 21600000 ms, which is
  // 06:00.
  days = static_cast<int64_t>(std::trunc(value));
  msecs = static_cast<int64_t>(std::llround(std::fabs(value - static_cast<double>(days)) * kMSecsPerDay));
  // Rounding can produce a full day: 1.9999999999 gives 86400000 ms, carried over as day 2 with 0
  // ms. DecodeTime would otherwise answer hour 24.
  if (msecs >= static_cast<int64_t>(kMSecsPerDay)) {
    msecs -= static_cast<int64_t>(kMSecsPerDay);
    days += value < 0 ? -1 : 1;
  }
}

// Local broken-down time <-> seconds since the Unix epoch of that wall clock.
int64_t WallSecondsOf(TDateTime value) {
  int64_t days, msecs;
  Split(value, days, msecs);
  // No time zone is consulted and the milliseconds are dropped: 25570.5 gives 86400 + 43200 =
  // 129600.
  return (days - static_cast<int64_t>(kUnixDateDelta)) * 86400 + msecs / 1000;
}

}  // namespace

uint64_t GetTickCount64() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Unsigned subtraction survives one wrap: a start of 0xFFFFFFFB and an end of 5 differ by 10.
uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

// The coarse reading can lag behind GetTickCount, so do not mix the two in one difference: a
// slightly negative result would wrap to a huge one.
uint32_t GetCoarseTickCount() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

bool IsValidDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

TDateTime EncodeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) throw EConvertError("Invalid argument to date encode");
  return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) +
         kUnixDateDelta;
}

// The result lies in 0..1, 1 excluded: 06:00 gives 0.25. Second 60 is refused, so a leap second
// raises too.
TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    throw EConvertError("Invalid argument to time encode");
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
}

// Before the epoch the time moves the value away from zero: date -1 with time 0.25 gives -1.25.
// The sign of time is ignored.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  return date < 0 ? date - std::fabs(time) : date + std::fabs(time);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t days, msecs;
  Split(value, days, msecs);
  CivilFromDays(days - static_cast<int64_t>(kUnixDateDelta), year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  int64_t days, msecs;
  Split(value, days, msecs);
  hour = static_cast<int>(msecs / 3600000);
  minute = static_cast<int>(msecs / 60000 % 60);
  second = static_cast<int>(msecs / 1000 % 60);
  msec = static_cast<int>(msecs % 1000);
}

// The added 7 keeps the remainder of negative days from going below zero. Day 0 gives 7, day 1
// gives 1 and day -1 gives 6, a Friday.
int DayOfWeek(TDateTime value) {
  int64_t days, msecs;
  Split(value, days, msecs);
  // 1899-12-30 was a Saturday (7).
  return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const int64_t ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  // Rounds down so that the milliseconds left over are 0..999 before 1970 as well: ms = -1 gives
  // secs -1 and 999 left.
  const int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  return UnixToDateTime(secs) + static_cast<double>(ms - secs * 1000) / kMSecsPerDay;
}

TDateTime Date() { return std::floor(Now()); }

TDateTime UnixToDateTime(int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  struct tm local {};
  localtime_r(&t, &local);
  const int64_t days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                     static_cast<unsigned>(local.tm_mday));
  const double date = static_cast<double>(days) + kUnixDateDelta;
  const double time = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
  return ComposeDateTime(date, time);
}

int64_t DateTimeToUnix(TDateTime value) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // Lets mktime decide whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  const time_t t = mktime(&local);
  // mktime answers -1 for a time it cannot represent; the wall clock is then counted as if it were
  // UTC.
  if (t == static_cast<time_t>(-1)) return WallSecondsOf(value);
  return static_cast<int64_t>(t);
}

uint32_t DateTimeToFileDate(TDateTime value) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  // The year has seven bits, counted from 1980, hence 2107 as the last. The 0 answered here has
  // month 0, so FileDateToDateTime raises EConvertError for it.
  if (year < 1980 || year > 2107) return 0;
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  // Five bits hold the seconds halved, so an odd second is rounded down. 2000-01-02 03:04:06 packs
  // to 0x28221883.
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return date << 16 | time;
}

TDateTime FileDateToDateTime(uint32_t file_date) {
  const int date = static_cast<int>(file_date >> 16), time = static_cast<int>(file_date & 0xFFFF);
  return ComposeDateTime(EncodeDate((date >> 9) + 1980, (date >> 5) & 15, date & 31),
                         EncodeTime(time >> 11, (time >> 5) & 63, (time & 31) * 2, 0));
}

namespace {
constexpr int64_t kFileTimeUnixDelta = 11644473600LL;  // seconds 1601 -> 1970
}

uint64_t DateTimeToFileTime(TDateTime value) {
  int hour, minute, second, msec;
  DecodeTime(value, hour, minute, second, msec);
  const int64_t unix_seconds = DateTimeToUnix(value);
  return static_cast<uint64_t>((unix_seconds + kFileTimeUnixDelta) * 10000000LL + msec * 10000LL);
}

TDateTime FileTimeToDateTime(uint64_t file_time) {
  const int64_t total_ms = static_cast<int64_t>(file_time / 10000);
  // The split into seconds and milliseconds comes before the epoch shift, so msec is not negative
  // for times before 1970.
  const int64_t unix_seconds = total_ms / 1000 - kFileTimeUnixDelta;
  const int64_t msec = total_ms % 1000;
  const TDateTime whole = UnixToDateTime(unix_seconds);
  // The same sign rule as ComposeDateTime: before the epoch, later times of day lie further from
  // zero.
  return whole < 0 ? whole - msec / kMSecsPerDay : whole + msec / kMSecsPerDay;
}

}  // namespace base
