// The local time zone of the machine: how far the wall clock the operator
// reads is ahead of UTC, for the texts that carry local dates (production
// reports). Follows the TZ setting as the C library reads it.
#pragma once

#include <cstdint>

namespace vorn {

// Seconds the local time is ahead of UTC at that calendar time (seconds
// since 1970, UTC); 0 when the zone cannot be read.
int64_t local_offset_s(int64_t calendar);

}  // namespace vorn
