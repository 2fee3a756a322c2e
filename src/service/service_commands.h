// The commands of the test menu, each on the unit session, and what they
// share: the work-area helpers and the site scripts. test_menu.cpp binds
// them to their keys.
#pragma once

#include <string>
#include <vector>

#include "session/unit_session.h"

namespace vorn {

// Pause after silencing the unit's output before a command reads answers.
constexpr int kSilencePauseMs = 100;
// The menu's pause after a command, so that its output can be read.
constexpr int kAfterCommandPauseMs = 2000;
// A site script may run this long (a file transfer to the unit included).
constexpr int kSiteScriptLimitMs = 10 * 60 * 1000;

// Unit data output off, a short pause, the link purged.
void silence_unit(UnitSession& s);
// The session's link is UDP (the configured port number is 0).
bool link_is_udp(const UnitSession& s);
// Where the site keeps its tool script of that name: $VORN_SHARE/tools/vorn/<name>.
std::string site_script_path(const std::string& name);
// Runs $VORN_SHARE/tools/vorn/<name> with the arguments, directly; answers
// its exit status or a kRun code of platform/process.h (a missing script
// says so on the screen).
int run_site_script(UnitSession& s, const std::string& name, const std::vector<std::string>& args);

// unit_commands.cpp: short exchanges with the unit.
void cmd_debug_level(UnitSession& s);
void cmd_rlg_power(UnitSession& s);
void cmd_aux_command(UnitSession& s);
void cmd_relays(UnitSession& s);
void cmd_memory_dump(UnitSession& s);
void cmd_task_info(UnitSession& s);
void cmd_stack_info(UnitSession& s);
void cmd_binary_enable(UnitSession& s);
void cmd_north_seek(UnitSession& s);
void cmd_sentence_28_22(UnitSession& s);
void cmd_net_check(UnitSession& s);

// monitor.cpp: the boot monitor and the test datagrams (UDP only).
void cmd_monitor_contact(UnitSession& s);
void cmd_monitor_restart(UnitSession& s);
void cmd_test_datagram_f9(UnitSession& s);
void cmd_test_datagram_f11(UnitSession& s);
// The search for the monitor's "MRU Monitor " datagram: true when found.
bool monitor_search(UnitSession& s);

// inject_menu.cpp: the injected sentence submenu (Alt+T).
void cmd_inject_menu(UnitSession& s);

}  // namespace vorn
