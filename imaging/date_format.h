// The date or the time of day of a value as text under a picture of
// base::FormatDateTime (d dd ddd dddd m mm mmm mmmm yy yyyy, h hh n nn s ss
// z zzz, am/pm, quoted text).
#pragma once

#include <string>

#include "platform/base/datetime.h"

namespace imaging {

std::string FormatDateWith(const std::string& format, base::TDateTime date_time);
std::string FormatTimeWith(const std::string& format, base::TDateTime date_time);

}  // namespace imaging
