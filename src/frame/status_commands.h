// The main-menu commands around the unit's status and its directory: the
// status view (S), the backup catalogue (5), the unit copy tool (6), event
// log clearing (Ctrl-L), the unit's verbose mask (Alt-v) and the switch for
// the unit's binary commands (Alt-y).
#pragma once

namespace vorn {

struct App;
struct MenuState;

void cmd_status_view(App& app, MenuState& menu);
void cmd_backup_catalogue(App& app, MenuState& menu);
void cmd_copy_unit_files(App& app, MenuState& menu);
void cmd_clear_events(App& app, MenuState& menu);
void cmd_verbose_mask(App& app, MenuState& menu);
void cmd_binary_commands(App& app, MenuState& menu);

}  // namespace vorn
