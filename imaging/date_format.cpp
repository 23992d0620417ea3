/*
 * Both functions make the same base::FormatDateTime call; the format alone decides whether date or
 * time parts appear.
 */
#include "imaging/date_format.h"

#include "platform/base/format.h"

namespace imaging {

std::string FormatDateWith(const std::string& format, base::TDateTime date_time) {
  return base::FormatDateTime(format, date_time);
}

std::string FormatTimeWith(const std::string& format, base::TDateTime date_time) {
  return base::FormatDateTime(format, date_time);
}

}  // namespace imaging
