// The commands of the hardware configuration menu that run whole sequences
// (Auto config, SIx init and test, the web server files), and the pieces of
// the system configuration that the menu, the board initialisation and the
// tests share: the records as bytes, the type choice list, new units.
#pragma once

#include <cstdint>
#include <vector>

#include "production/board_defaults.h"
#include "session/unit_session.h"

namespace vorn {

// Command 39 with the service guard, the letter and two zeros.
std::vector<uint8_t> service_payload(uint8_t letter);
// The 23-byte system configuration record of the unit record.
std::vector<uint8_t> system_record(const UnitInfo& info, int32_t install_time);
// The type choice list and the rows of the family the operator may choose
// (in IMU mode up to the end of the table).
void build_type_choices(UnitSession& session, int family);
// Asks the unit type within the allowed rows (the current type alone when
// the range holds none): the row index, or -1 on Esc.
int choose_unit_type(UnitSession& session, int def);
// A serial number that begins a product line's range: a unit not yet set up.
bool is_first_serial(int32_t serial);
// 1 when the next item from the unit acknowledges a service command.
int await_service_ack(UnitSession& session);

// The family of a controller kind (7, 8, 9, 50); 0 for any other kind.
int controller_family(int cpu_kind);

// Auto config: the whole set-up of a unit just built.
void auto_config(UnitSession& session, BoardDefaults& defaults);
// SIx init and test (key B).
void six_init_and_test(UnitSession& session, BoardDefaults& defaults);
// Sends the five web server files from ./web/ to the unit.
void send_web_files(UnitSession& session);

}  // namespace vorn
