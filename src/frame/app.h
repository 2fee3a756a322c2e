// The program-wide record of one run: the settings, the console, the clock
// and the values every command shares (link state, data channel, command
// pause, message board). main() owns the one App; tests make their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/unit_config.h"
#include "console/console.h"
#include "console/key_script.h"
#include "frame/contact.h"
#include "frame/settings.h"
#include "link/link_state.h"
#include "link/unit_link.h"
#include "livedata/graph_history.h"
#include "livedata/live_data.h"
#include "platform/clock.h"
#include "protocol/exchange.h"
#include "protocol/receiver.h"
#include "session/transfer_state.h"
#include "session/unit_files.h"
#include "session/unit_session.h"
#include "unit/info_panel.h"
#include "unit/unit_info.h"

namespace vorn {

// Thrown to end the run from anywhere (usage screen, start-up refusals,
// a spent key script, the end of the main loop); main() returns its code.
struct ProgramExit {
  int code;
};

// Graph colours chosen at start for the graph view.
struct GraphColours {
  uint32_t fg = 0x80FFFF;
  uint32_t bg = 0x202020;
};

// The run: the unit session (console, clock, link, exchange, unit record)
// and the frame's own records beside it.
struct App : UnitSession {
  Settings settings;
  AccessCodes access_codes;
  std::string program_name = "vorn";
  std::vector<std::string> option_words;

  int64_t start_time = 0;
  std::string message_board = "\n";

  GraphColours graph;
  GraphHistory graph_history;  // storage taken by the graph view's first use
  LiveData live;               // the variable catalogue and the log's state
  // The idle listener of the receiver, filled at reset.
  std::function<void(App&)> idle_poll;
  bool window_open = false;
  bool ended = false;  // the orderly end ran
};

// Sets every field to its start value in place (the graph history keeps its
// size and frees its storage; the console keeps its key script), binds the
// console to the clock and front end, and makes the link and the exchange.
// The App must not move afterwards: the exchange refers to its fields.
void app_reset(App& app, Clock& clock, Frontend& frontend);

// 1 when access_level holds the right bit; otherwise "Wrong authorization
// level ", one key, and 0.
int require_access(App& app, int right);

// The welcome box from column 1 to 80, rows row..row+3.
void show_welcome(App& app, int row);
// The welcome and maker lines without the box.
void show_welcome_lines(App& app);

// The orderly end: output on, link closed, goodbye texts. Answers the exit code.
int program_exit(App& app);

// The start-up sequence; answers after the main loop ended (exit code).
// An end before that leaves as ProgramExit.
int program_main(App& app, const std::vector<std::string>& args);

// The whole run: program_main, and on every way out (ProgramExit included,
// a spent key script too) the unit's output on and the link closed, once.
// Answers the exit code.
int program_run(App& app, const std::vector<std::string>& args);

// The file that holds the -E access codes.
std::string access_codes_path();

}  // namespace vorn
