// The program's entry: option words, the window, the welcome box, the main
// loop and the orderly end. Steps that need a unit link join here as the
// link layers land; until then the program works without a unit.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/file_helpers.h"
#include "console/keycodes.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "frame/bench_commands.h"
#include "frame/config_commands.h"
#include "frame/link_trace_start.h"
#include "frame/main_menu.h"
#include "frame/production_commands.h"
#include "frame/unit_dirs.h"
#include "livedata/graph_files.h"
#include "platform/udp_socket.h"
#include "production/gyro_check.h"
#include "session/paths.h"

namespace vorn {

namespace {

constexpr const char* kWelcomeFormat = " WELCOME to the MRU configuration program:     %-26.26s";
constexpr const char* kMakerLine =
    " Vorn service tools  -  support desk: see the README of your installation";
constexpr const char* kProductionLogPath = "P:\\info\\tavilog.txt";
constexpr const char* kAccessCodesPath = "P:\\tools\\vorn\\access.cfx";
constexpr int kGoodbyePauseMs = 600;
constexpr int kThinkPauseMs = 500;
constexpr int kGoodbyeRow = 22;
constexpr int kWelcomeRow = 2;
constexpr int kFullScreenModeBit = 256;
constexpr uint32_t kWhiteGraphFg = 0x00007F;
constexpr uint32_t kWhiteGraphBg = 0xF0F0F0;

constexpr const char* kUsageLines[] = {
    "-Ddir MRU files and units directory: ex -DC:\\rov\\MRU    ",
    "-Fdir MRU config files directory:    ex -FC:\\rov\\MRU    ",
    "-Tdir MRU HW directory:              ex -TC:\\rov\\MRU    ",
    "-Mprogfile name of program file ex -MC:\\P\\mruv505.bex   ",
    "-cn   COMn for MRU communication   1..39                  ",
    "-bnnn nnn00 MRU baud rate: -b96 = 9600        default 48  ",
    "-Un   use UDP, optional port n                            ",
    "-Inn.nn.nn.nn   broadcast IP  (default 192.168.1.255)     ",
    "-Nnn.nn.nn.nn   BDI IP        (default 192.168.1.200)     ",
    "-V    verbose on                                          ",
    "-Xhh,vv   horizontal and vertical position of window      ",
    "-d8 | 10 | 12 | 16 screen = 800,1024,1280,1600            ",
    "-5    full screen                                         ",
    "-7    SCx init mode                                       ",
    "-zn   log file extention n=t cds   n=c  tsa               ",
    "--frontend=window|terminal  show in a window or terminal  ",
    "--transcript=file  append every printed text to file      ",
    "-Wfile trace every byte to and from the unit into file    ",
    "-Ln   trace size limit n MiB            default 1024      ",
};

// What --help prints around the usage screen's lines and the long words.
constexpr const char* kHelpIntro =
    "The service, test and production tool for motion reference units: an 80 x 40\n"
    "character console in a window, talking to the unit over a serial line or UDP.\n"
    "Option words are read from the system settings file (-s1..-s4), the user\n"
    "settings file (vorn.cfx, or -O<file>) and the command line; later words win.\n"
    "A letter's value follows it directly (-c3 -b1152 -U7550 -I127.0.0.1).\n"
    "-h shows the usage screen in the window; the manual page vorn(1) lists every\n"
    "option word.\n\n";
constexpr const char* kHelpOutro =
    "\nEnvironment: VORN_SHARE (site share, default /srv/vorn), VORN_COM<n> (device of\n"
    "COM port n, default /dev/ttyS<n-1>), VORN_SCALE (window factor),\n"
    "VORN_NET_LOOPBACK_ONLY=1 (UDP on loopback only), VORN_KEYS, VORN_SCREEN.\n"
    "Serial devices belong to the group dialout: add yourself to it once.\n";

// A usage line without its trailing blanks.
std::string trimmed(const char* line) {
  std::string text = line;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Opens the window at the given console size, at the factor --scale asked
// for (else the front end's choice); a failure ends the run with 1.
void open_window(App& app, int width, int height, int mode) {
  console_reset(app.con, width, height);
  if (console_open(app.con, mode, app.settings.scale) != 0) throw ProgramExit{1};
  app.window_open = true;
}

// The window for messages shown before start-up has chosen the final size.
void ensure_early_window(App& app) {
  if (app.window_open) return;
  open_window(app, kDefaultWidth, kDefaultHeight, app.settings.full_screen * kFullScreenModeBit);
  apply_style(app.con, app.settings.screen_style);
  console_set_window(app.con, 1, 1, 80, 40);
  console_scrolling(app.con, false);
  console_clear(app.con);
}

// '.' or Escape ends the run; any other key goes on.
void end_on_dot_or_escape(App& app, int key) {
  if (key == '.' || key == key::kEscape) throw ProgramExit{0};
  (void)app;
}

void show_usage(App& app, const std::string* bad_word) {
  app.window_open = false;
  ensure_early_window(app);
  console_print(app.con, "\n");
  show_welcome_lines(app);
  if (bad_word) {
    console_print(app.con, "\n Bad option  '");
    console_puts_plain(app.con, bad_word->c_str());
    console_print(app.con, "'");
  }
  console_print(app.con, "\n\nUsage: ");
  console_puts_plain(app.con, app.program_name.c_str());
  console_print(app.con, " [-bXXX] [-Un] [-Ddir] ...\n");
  for (const char* line : kUsageLines) console_print(app.con, "%s\n", line);
  end_on_dot_or_escape(app, hit_a_key(app.con, 1));
}

void show_bad_baud(App& app, const std::string& word) {
  ensure_early_window(app);
  console_print(app.con, "\nBad VORN baud option ");
  console_puts_plain(app.con, word.c_str());
  end_on_dot_or_escape(app, key_wait(app.con));
}

// --help and --version: the answer on standard output, and the end.
int print_information(const App& app, OptionAction request) {
  if (request == OptionAction::PrintVersion) {
    std::printf("%s\n", kVersionText);
    return 0;
  }
  std::printf("Usage: %s [option words]\n\n%s", app.program_name.c_str(), kHelpIntro);
  for (const char* line : kUsageLines) std::printf("  %s\n", trimmed(line).c_str());
  std::printf("%s%s", long_option_help().c_str(), kHelpOutro);
  return 0;
}

void apply_option_words(App& app) {
  for (const std::string& word : app.option_words) {
    switch (const OptionAction action = apply_option(app.settings, app.access_codes, word)) {
      case OptionAction::PrintHelp:
      case OptionAction::PrintVersion:
        throw ProgramExit{print_information(app, action)};
      case OptionAction::None:
        break;
      case OptionAction::Usage:
        show_usage(app, nullptr);
        break;
      case OptionAction::BadOption:
        show_usage(app, &word);
        break;
      case OptionAction::BadBaud:
        show_bad_baud(app, word);
        break;
    }
  }
}

void set_window_position(const Settings& s) {
  if (s.window_x < 0) return;
  if (s.window_x == 0) {
    setenv("SDL_VIDEO_CENTERED", "1", 1);
    return;
  }
  std::string pos = std::to_string(s.window_x) + "," + std::to_string(s.window_y);
  setenv("SDL_VIDEO_WINDOW_POS", pos.c_str(), 1);
}

void add_dir_slash(std::string& dir) {
  if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return;
  dir += '/';
}

void open_final_window(App& app) {
  Settings& s = app.settings;
  int width = 0, height = 0;
  screen_pixels(s.screen_size, width, height);
  app.graph = s.white_graph ? GraphColours{kWhiteGraphFg, kWhiteGraphBg} : GraphColours{};
  open_window(app, width, height, s.full_screen * kFullScreenModeBit + s.screen_size);
  apply_style(app.con, s.screen_style);
  fill_rect(app.con, 0, 0, app.con.width, app.con.height, app.con.bg);
  console_set_caption(app.con, kVersionText);
  console_set_window(app.con, 1, 1, 80, 40);
  console_scrolling(app.con, false);
  console_clear(app.con);
}

void settle_directories(Settings& s) {
  if (s.production_mode && !file_exists(site_path(kProductionLogPath))) s.production_mode = 0;
  add_dir_slash(s.hw_dir);
  add_dir_slash(s.config_dir);
  add_dir_slash(s.unit_dir);
  s.hw_path = s.hw_dir;
}

// In production mode the gain presets of the graph view come from "anagain.txt".
void load_gain_presets(App& app) {
  if (!app.settings.production_mode) return;
  std::string path;
  if (gain_presets_load(app.live.graph.presets, path) && app.settings.verbose)
    console_print(app.con, "\nAnaGain file: %s", path.c_str());
}

constexpr int kComPromptMin = -2;
constexpr int kComPromptMax = 16000;
constexpr int kUdpPortAbove = 5000;  // a COM answer above this is a UDP port

// Asks for the COM port unless the options gave it. Answers false when the
// loop is to be left (no link, or UDP).
bool ask_com_port(App& app) {
  Settings& s = app.settings;
  if (!s.com_port_given) {
    s.com_port = static_cast<int>(prompt_int(
        app.con, "\n Select COM port (0=udp 1,2..  ):", kComPromptMin, kComPromptMax, s.com_port));
    if (app.con.prompt.escape_flag) throw ProgramExit{0};
  }
  if (s.com_port < 0) return false;
  if (s.com_port > kUdpPortAbove) {
    s.udp_port = s.com_port;
    s.com_port = 0;
  }
  return s.com_port != 0;
}

// Opens the serial port; false after the failure message and a key.
bool open_serial(App& app) {
  Settings& s = app.settings;
  if (!s.baud_given) {
    s.baud_index = prompt_choice(app.con, "\n Select VORN baud          :    ", kBaudNames, 0,
                                 kBaudCount, s.baud_index);
    if (app.con.prompt.escape_flag) throw ProgramExit{0};
  }
  app.command_pause = kCommandPauseSerialMs;
  app.data_channel = s.com_port;
  if (link_open(*app.link, kBaudTable[s.baud_index].hundreds, s.parity, s.com_port)) return true;
  report_refused_rate(app);
  console_print(app.con, "\nCould not open COM%1d\n", s.com_port);
  s.com_port_given = 0;
  s.baud_given = 0;
  end_on_dot_or_escape(app, key_wait(app.con));
  return false;
}

// Chooses and opens the link: a serial port, UDP, or none.
void choose_link(App& app) {
  Settings& s = app.settings;
  if (s.com_port == -1) {
    s.com_port = 0;
    s.com_port_given = 0;
  }
  if (s.baud_index == -1) {
    s.baud_index = kDefaultBaudIndex;
    s.baud_given = 0;
  }
  while (ask_com_port(app) && !open_serial(app)) {
  }
  if (s.com_port != 0) return;
  app.command_pause = kCommandPauseUdpMs;
  app.data_channel = kUdpDataChannel;
  app.link->udp.system_port = s.udp_system_port;
  udp_startup(app.link->udp);
  link_open(*app.link, 0, 0, kUdpLinkPortSwitch);
}

// Finds the unit over UDP (and moves it to its auxiliary address when one
// is set). Quitting the search ends the run unless the next key is 'c';
// skipping it leaves the program without a unit.
void discover_unit(App& app) {
  Settings& s = app.settings;
  if (s.com_port != 0) return;
  int result = udp_discover(app, kDiscoverReopen, s.unit_address_text, s.udp_port);
  const int moved = switch_aux_address(app, result, 0);
  if (s.aux_address_number != 0) result = moved;
  if (result == kDiscoverQuit && key_wait(app.con) != 'c') throw ProgramExit{0};
  if (result == kDiscoverSkip) s.com_port = -1;
}

// The current configuration starts as not yet read, without texts.
void reset_config_record(App& app) {
  UnitConfig& c = app.config;
  c.origin = kConfigRead;
  c.annotation.clear();
  c.unit_text.clear();
  c.vessel_info.clear();
}

// Contacts the unit on the chosen link; without a link only forgets the unit.
void contact_at_start(App& app) {
  if (app.settings.com_port < 0) {
    contact_unit(app, kContactResetOnly);
    return;
  }
  if (contact_unit(app, kContactNormal) == kContactMade) startup_fetch_config(app);
}

// App's own records back to their start values (app.h), one by one in place:
// App is too big to be built whole as a temporary. The exchange and the link
// are gone by now; the console is reset by its own layer.
void reset_records(App& app) {
  app.settings = Settings{};
  app.access_codes = AccessCodes{};
  app.program_name = "vorn";
  app.option_words.clear();
  app.link_state = kLinkNoContact;
  app.data_channel = 0;
  app.command_pause = kCommandPauseSerialMs;
  app.start_time = 0;
  app.message_board = "\n";
  app.info = UnitInfo{};
  app.panel = PanelState{};
  app.config = UnitConfig{};
  app.config_copy = UnitConfig{};
  app.config_state = ConfigState{};
  app.rx = RxState{};
  app.graph = GraphColours{};
  app.graph_history.reset();
  live_data_reset(app.live);
  app.contact = ContactState{};
  app.unit_files = UnitFiles{};
  app.transfer = TransferState{};
  app.service = ServiceState{};
  app.production = ProductionState{};
  app.panel_update = nullptr;
  app.hooks = SessionHooks{};
  app.idle_poll = nullptr;
  app.window_open = false;
  app.ended = false;
}

// The unit's output back on and the link and the power supply port closed,
// once per run, whichever way the run ends.
void close_unit_link(App& app) {
  if (app.ended) return;
  app.ended = true;
  set_unit_output(*app.proto, 1);
  link_close(*app.link);
  app.link->supply->close();
}

}  // namespace

std::string access_codes_path() { return site_path(kAccessCodesPath); }

void app_reset(App& app, Clock& clock, Frontend& frontend) {
  app.proto.reset();
  app.link.reset();
  reset_records(app);
  app.clock = &clock;
  app.options = &app.settings;
  console_reset(app.con);
  app.con.clock = &clock;
  app.con.frontend = &frontend;
  app.link = std::make_unique<UnitLink>(clock);
  app.link->pause_hook = [&app](int ms) { pause_ms(app.con, ms); };
  app.link->idle_wait_hook = [&app](const int* fds, int count, int ms) {
    console_wait_input(app.con, fds, count, ms);
  };
  app.proto = std::make_unique<ProtocolContext>(
      *app.link, app.rx,
      ProtocolBindings{&app.con, app.settings.verbose, app.command_pause, app.info.unit_status_word,
                       app.info.unit_mode});
  app.idle_poll = [](App& a) { rx_idle_poll(*a.proto); };
  app.live.require_contact = [&app] { return require_contact(app, kRefuseWithoutContact); };
  app.live.require_access = [&app](int right) { return require_access(app, right); };
  app.hooks.contact = [&app](int mode) { return contact_unit(app, mode); };
  app.hooks.restart_unit = [&app](int mode) { restart_unit(app, mode); };
  app.hooks.require_access = [&app](int right) { return require_access(app, right); };
  app.hooks.unit_alive = [&app] { return identify_unit(app); };
  app.hooks.renew_udp_contact = [&app] {
    return udp_discover(app, kDiscoverReopen, app.settings.unit_address_text, app.settings.udp_port);
  };
  app.hooks.gyro_check = [&app] { return mrg_frequency_check(app); };
  panel_attach(app);
}

int require_access(App& app, int right) {
  if (app.settings.access_level & right) return 1;
  console_print(app.con, "Wrong authorization level ");
  key_wait(app.con);
  return 0;
}

void show_welcome_lines(App& app) {
  console_print(app.con, kWelcomeFormat, kVersionText);
  console_print(app.con, "\n%s", kMakerLine);
}

void show_welcome(App& app, int row) {
  draw_box(app.con, 1, row, 80, row + 3);
  console_print_at(app.con, 2, row + 1, kWelcomeFormat, kVersionText);
  console_print_at(app.con, 2, row + 2, "%s", kMakerLine);
}

int program_exit(App& app) {
  close_unit_link(app);
  console_layout(app.con);
  console_print_at(app.con, 1, kGoodbyeRow, "\n - VORN says Good Bye ;}\n");
  pause_ms(app.con, kGoodbyePauseMs);
  console_print(app.con, "\n - Think About It !");
  pause_ms(app.con, kThinkPauseMs);
  return 0;
}

int program_main(App& app, const std::vector<std::string>& args) {
  app.access_codes = load_access_codes(access_codes_path());
  app.option_words = collect_option_words(app.settings, args);
  apply_option_words(app);
  start_link_trace(app);
  app.link_state = app.settings.link_state_request;
  app.rx.stim_input = app.settings.stim_input;
  set_window_position(app.settings);
  open_final_window(app);
  settle_directories(app.settings);
  load_gain_presets(app);
  take_bench_options(app);
  if (app.settings.copy_tool_mode) run_copy_tool_mode(app);
  if (app.settings.power_supply_mode)
    power_supply_start(app);
  else
    choose_link(app);
  discover_unit(app);

  show_welcome(app, kWelcomeRow);
  console_print(app.con, "\n");
  console_layout(app.con);
  reset_config_record(app);
  contact_at_start(app);
  app.start_time = app.clock->calendar_seconds();
  console_layout(app.con);
  main_loop(app);
  return program_exit(app);
}

int program_run(App& app, const std::vector<std::string>& args) {
  if (const OptionAction request = information_request(args); request != OptionAction::None)
    return print_information(app, request);
  int code = 0;
  try {
    code = program_main(app, args);
  } catch (const ProgramExit& end) {
    code = end.code;
  }
  close_unit_link(app);
  return code;
}

}  // namespace vorn
