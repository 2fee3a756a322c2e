// The configuration record's operations: the defaults, and the
// auxiliary-address rule that moves the unit's address and its UDP channels
// to an auxiliary number. The record and ConfigState are shared data
// (session/config_record.h); the unit session holds them.
#pragma once

#include <cstddef>
#include <string>

#include "session/config_record.h"
#include "session/options.h"

namespace vorn {

// Sets every default of the record; leaves origin, unit_number, read_time,
// unit_text, file_name, status_bit, gateway, size_comp, decone and the
// vessel fields alone.
void config_defaults(UnitConfig& config);

// The auxiliary-address rule: with settings.aux_address_number n > 0 the
// unit's address and UDP port in the settings, the record's address words and
// the UDP channel slots 9..15 move to the auxiliary number. n = 0 changes
// nothing.
void config_apply_aux_address(UnitConfig& config, SessionOptions& settings);

}  // namespace vorn
