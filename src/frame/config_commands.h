// The main-menu commands of the configuration: fetching the configuration
// and system files (O, Alt-o), writing the configuration to the unit
// directory (W), copying any file from the unit (F3), defining the live-data
// channel (Alt-e) and washing a .cfu (F12); and the fetch-and-read of the
// unit's configuration that start-up and the reconnect run after a contact.
#pragma once

#include <string>

#include "config/config_exchange.h"

namespace vorn {

struct App;
struct MenuState;

// The exchange's view of the program: the command exchange, the console and
// what contact learnt about the unit.
ConfigLink config_link(App& app);

// Reads the current configuration's file into it; the reader's result.
int read_current_config(App& app);

// Start-up step after a contact: fetches "mru.cfu" into "tmp.cfu" and reads
// it unless the fetch failed or the record is a virgin one.
void startup_fetch_config(App& app);

// W: copies the current configuration's file to a name asked (the unit's
// configuration file by default); 1 written, 0 abandoned.
int write_config_file(App& app);
// Copies a text file line by line (CR LF line ends); 1 when at least one
// line was copied, 0 otherwise (and then the destination is untouched).
int copy_text_file(const std::string& source, const std::string& destination);

void cmd_fetch_config(App& app, MenuState& menu);         // O
void cmd_fetch_config_backup(App& app, MenuState& menu);  // Alt-o
void cmd_write_config(App& app, MenuState& menu);         // W
void cmd_copy_from_unit(App& app, MenuState& menu);       // F3
void cmd_data_channel(App& app, MenuState& menu);         // Alt-e
void cmd_wash_cfu(App& app, MenuState& menu);             // F12

}  // namespace vorn
