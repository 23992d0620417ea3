/*
 * Provides progress percentages, a busy counter, private temporary files, and number rounding and
 * parsing. The busy counter, its handler and the chosen temporary folder are kept between calls,
 * guarded by mutexes. CreateTempFile gets its folder from TempFolder, which checks the remembered
 * one on each call and has MakePrivateFolder supply another when it no longer passes. Ceil and
 * Floor build on SafeTrunc; numbers that do not fit and files that cannot be created end in
 * exceptions.
 */
#include "imaging/dv_misc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "imaging/dib_types.h"
#include "platform/base/exception.h"

namespace imaging {

// The caller passes the answer back as the next LastPercent, which is how repeats are held back.
// Multiplying before dividing keeps the fraction: 50 of 0..200 gives 5000 / 200 = 25. The clamp
// makes the result fit one byte.
uint8_t FireProgress(const void* Sender, int64_t Position, int64_t Min, int64_t Max,
                     const TDedaravuProgressEvent& OnProgress, uint8_t LastPercent) {
  if (!OnProgress) return 0;
  uint8_t percent = 0;
  if (Max - Min > 0)
    percent = static_cast<uint8_t>(EnsureRangeInt((Position - Min) * 100 / (Max - Min), 0, 100));
  if (percent != LastPercent) OnProgress(Sender, percent);
  return percent;
}

namespace {
std::mutex hourglass_mutex;
int hourglass_depth = 0;
std::function<void(bool)> hourglass_handler;
}  // namespace

void BeginHourglass() {
  // The handler runs with the mutex held, so it must not call these hourglass functions itself.
  std::lock_guard lock(hourglass_mutex);
  if (hourglass_depth++ == 0 && hourglass_handler) hourglass_handler(true);
}

void EndHourglass() {
  std::lock_guard lock(hourglass_mutex);
  // A surplus End is ignored, so the count cannot go negative and swallow a later Begin.
  if (hourglass_depth == 0) return;
  if (--hourglass_depth == 0 && hourglass_handler) hourglass_handler(false);
}

int HourglassDepth() {
  std::lock_guard lock(hourglass_mutex);
  return hourglass_depth;
}

void SetHourglassHandler(std::function<void(bool busy)> handler) {
  std::lock_guard lock(hourglass_mutex);
  hourglass_handler = std::move(handler);
}

std::string AddBackslash(const std::string& Path) {
  if (Path.empty()) return "/";
  if (Path.back() == '/') return Path;
  return Path + "/";
}

namespace {

// A folder of our own: owned by us, not a link, writable by nobody else.
bool IsPrivateFolder(const std::string& path) {
  // lstat looks at a link itself rather than its target, so a link fails S_ISDIR; the mask 077
  // refuses any group or other permission.
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string MakePrivateFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && *runtime == '/' && IsPrivateFolder(runtime))
    return runtime;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = AddBackslash(tmp != nullptr && *tmp == '/' ? tmp : "/tmp");
  // One folder per user, reused by later runs; when another user holds the
  // name (or it is a link), a fresh random folder instead.
  const std::string mine = base + "tarvel-" + std::to_string(geteuid());
  // An existing name is accepted only after the ownership check, since EEXIST also covers a file,
  // a link or another user's folder.
  if ((mkdir(mine.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(mine)) return mine;
  std::string pattern = base + "tarvel-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw base::Exception("DvMisc.CreateTempFile.GetTempPath failed");
  return pattern;
}

}  // namespace

std::string TempFolder() {
  static std::mutex mutex;
  static std::string folder;
  std::lock_guard lock(mutex);
  if (folder.empty() || !IsPrivateFolder(folder)) folder = MakePrivateFolder();
  return folder;
}

std::string CreateTempFile(const std::string& Prefix, const std::string& Extension) {
  const std::string folder = AddBackslash(TempFolder());
  std::string ext = Extension;
  if (!ext.empty() && ext[0] != '.') ext = "." + ext;
  for (int64_t n = 0;; ++n) {
    std::string name = folder + Prefix + std::to_string(n) + ext;
    // O_EXCL joins the test for the name and its creation in one step, so two processes cannot
    // both create the same file. Only EEXIST moves on to the next number.
    const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return name;
    }
    if (errno != EEXIST)
      throw base::EFOpenError("Cannot create file \"" + name + "\". " + std::strerror(errno));
  }
}

namespace {
constexpr long double kInt64Limit = 9223372036854775808.0L;  // 2^63

// 2^63 itself does not fit, but -2^63 does, hence the uneven comparisons.
bool FitsInt64(long double truncated) {
  return std::isfinite(truncated) && truncated >= -kInt64Limit && truncated < kInt64Limit;
}
}  // namespace

int64_t SafeTrunc(long double Value) {
  const long double t = std::trunc(Value);
  if (!FitsInt64(t)) throw base::Exception("DvMisc unit: Error in SafeTrunc.");
  return static_cast<int64_t>(t);
}

int64_t Round(long double Value) {
  // nearbyint rounds halves to even in the default rounding mode.
  const long double r = std::nearbyint(Value);
  if (!FitsInt64(r)) throw base::Exception("Invalid floating point operation");
  return static_cast<int64_t>(r);
}

// Truncation already rounds negatives up: -2.1 gives -2, while 2.1 leaves 0.1 over and becomes 3.
// Floor mirrors this.
int64_t Ceil(long double Value) {
  const int64_t t = SafeTrunc(Value);
  return Value - static_cast<long double>(t) > 0 ? t + 1 : t;
}

int64_t Floor(long double Value) {
  const int64_t t = SafeTrunc(Value);
  return Value - static_cast<long double>(t) < 0 ? t - 1 : t;
}

long double RoundToDigits(unsigned Digits, long double Value) {
  char text[512];
  std::snprintf(text, sizeof text, "%40.*Lf", static_cast<int>(Digits > 60 ? 60 : Digits), Value);
  return std::strtold(text, nullptr);
}

long double Power(long double Base, long double Exponent) {
  return std::exp(Exponent * std::log(Base));
}

// Checks the whole text against the grammar before strtold sees it, as strtold alone would take
// leading blanks, "nan" and hexadecimal.
long double StrToFloat(const std::string& Text) {
  auto refuse = [&]() -> long double {
    throw base::EConvertError("'" + Text + "' is not a valid floating point value");
  };
  size_t i = 0;
  const size_t n = Text.size();
  auto digits = [&]() {
    const size_t start = i;
    while (i < n && Text[i] >= '0' && Text[i] <= '9') ++i;
    return i - start;
  };
  if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass and "." does
  // not.
  size_t mantissa = digits();
  if (i < n && Text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return refuse();
  if (i < n && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
    if (digits() == 0) return refuse();
  }
  if (i != n) return refuse();
  const long double value = std::strtold(Text.c_str(), nullptr);
  // A well-formed number can still overflow to infinity, as 1e99999 does.
  if (!std::isfinite(value)) return refuse();
  return value;
}

[[noreturn]] void RaiseLzwNotSupported() {
  throw EDedaravuError("LZW compression not supported");
}

}  // namespace imaging
