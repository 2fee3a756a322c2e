// The unit record: what the unit reports about itself (identity, type row,
// boards, sensors, junction box, voltages, temperatures, status and error
// words), filled by the information query, and the words the query keeps with
// it.
//
// Invariants: texts are cut to their fields; unit_type_row always answers a row
// of the unit type table; slots beyond what a layout carries stay as cleared.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/exchange.h"
#include "session/unit_record.h"
#include "session/unit_tables.h"

namespace vorn {

struct UnitSession;

constexpr int kModeNames = 6;
constexpr int kUnitModeMonitor = 7;  // the boot monitor answered, not the unit
extern const char* const kModeNameTexts[kModeNames];  // "Normal" .. "Init"
// The mode name, "?" outside the list.
const char* mode_name(int mode);

void clear_unit_info(UnitInfo& info);
// The row of the unit type table that the query found (row 0 until then).
inline const UnitType& unit_type_row(const UnitInfo& info) { return kUnitTypes[info.type_row]; }

// Asks the unit for the four information pages and fills session.info and the
// current configuration's texts, origin and unit number; prints the record when quiet is 0. Answers
// 0 for a valid record (of a real unit: serial above 20000, any serial for an IMU), else -2.
int query_unit_info(UnitSession& session, int quiet);

// Decodes page 0x87 (the page data, size bytes) into info. data_channel
// receives the unit's channel byte (-1 when the layout has none).
void decode_info_page(UnitInfo& info, const uint8_t* page, size_t size, int& data_channel);
void decode_imu_page(UnitInfo& info, const uint8_t* page, size_t size);
// unit_mode from a status word: the highest of bits 0..3 wins; no bit keeps it.
int mode_from_status(uint32_t word, int mode);

}  // namespace vorn
