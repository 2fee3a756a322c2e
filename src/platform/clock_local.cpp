// The local time zone's offset (see clock_local.h).
#include "platform/clock_local.h"

#include <time.h>

namespace vorn {

int64_t local_offset_s(int64_t calendar) {
  const time_t t = static_cast<time_t>(calendar);
  struct tm local {};
  if (::localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace vorn
