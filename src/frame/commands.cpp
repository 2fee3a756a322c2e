// The main menu's table (its items, keys, access rights and commands) and the
// one-line commands that live only there.
#include "frame/commands.h"

#include "config/unit_config.h"
#include "console/keycodes.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "frame/bench_commands.h"
#include "frame/checkout.h"
#include "frame/channel_commands.h"
#include "frame/config_commands.h"
#include "frame/contact_commands.h"
#include "frame/info_commands.h"
#include "frame/livedata_commands.h"
#include "frame/main_menu.h"
#include "frame/production_commands.h"
#include "frame/status_commands.h"
#include "frame/transfer_commands.h"
#include "service/service_commands.h"
#include "service/snoop.h"
#include "service/test_menu.h"

namespace vorn {

namespace {

// How long the "obsolete" note stays before the menu returns, in milliseconds.
constexpr int kObsoletePauseMs = 1000;
// Passed to hit_a_key as its on_row39 argument for the info screen.
constexpr int kHitKeyRow39 = 1;

// Angle units offered by Ctrl-A: rad, deg, degrees-minutes-seconds, mils.
const char* const kAngleNames[] = {"rad ", "deg ", "\370'\"", "mils"};
// The end bound handed to prompt_choice, so choices 0..3 match the four entries of kAngleNames.
constexpr int kAngleUnitCount = 4;

// The style names in kStyles order, so the index prompt_choice answers is the one apply_style
// takes.
const char* const kStyleNames[kStyleCount] = {
    kStyles[0].name, kStyles[1].name, kStyles[2].name, kStyles[3].name,
    kStyles[4].name, kStyles[5].name, kStyles[6].name,
};

// Text window over the whole console, before a full-screen command.
void full_screen(App& app) {
  // Window from column 1 to 80 and row 1 to 40, with scrolling off and the screen cleared, so the
  // command draws on a blank full console.
  console_set_window(app.con, 1, 1, 80, 40);
  console_scrolling(app.con, false);
  console_clear(app.con);
}

// Only '.' or a lower-case 'y' ends the run; any other key, 'Y' included, leaves the menu running.
void cmd_quit_asked(App& app, MenuState& state) {
  console_print(app.con, " .. really ? ");
  int key = key_wait(app.con);
  if (key == '.' || key == 'y') state.menu.quit = true;
}

// Key Q ends the run without the question that '.' asks.
void cmd_quit(App&, MenuState& state) { state.menu.quit = true; }

void cmd_show_info(App& app, MenuState& menu) {
  show_welcome(app, 2);
  console_print(app.con, "\n");
  // The board's first character is skipped, so only text beyond it is printed: the start value
  // "\n" prints nothing, and "\nhello" prints "hello".
  if (app.message_board.size() > 1) console_puts_plain(app.con, app.message_board.c_str() + 1);
  hit_a_key(app.con, kHitKeyRow39);
  menu.panel_code = kPanelEverything;
}

// Reached by key E; it only shows the note and pauses.
void cmd_obsolete(App& app, MenuState&) {
  console_print(app.con, "\nobsolete .. ");
  pause_ms(app.con, kObsoletePauseMs);
}

// The current angle unit is the offered default, and the answer is stored as prompt_choice
// returned it; the whole panel is then redrawn in the new unit.
void cmd_angle_unit(App& app, MenuState& menu) {
  int unit = prompt_choice(app.con, "\nSelect angle display : ", kAngleNames, 0, kAngleUnitCount,
                           app.settings.angle_unit);
  app.settings.angle_unit = unit;
  menu.panel_code = kPanelEverything;
}

// Flips verbose and says which state it is now in.
void cmd_verbose(App& app, MenuState&) {
  app.settings.verbose = !app.settings.verbose;
  console_print(app.con, app.settings.verbose ? "\nverbose on" : "\nverbose off");
}

// The style is applied before it is stored, and the whole console is filled with the new
// background so no cell keeps the old colour before the panel is redrawn.
void cmd_screen_style(App& app, MenuState& menu) {
  int style = prompt_choice(app.con, "\nSelect screen style : ", kStyleNames, 0, kStyleCount,
                            app.settings.screen_style);
  apply_style(app.con, style);
  app.settings.screen_style = style;
  fill_rect(app.con, 0, 0, app.con.width, app.con.height, app.con.bg);
  menu.panel_code = kPanelEverything;
}

// Shows the count of option words, each word as shown_option_word renders it, then the unit,
// hardware and configuration directories.
void cmd_arguments(App& app, MenuState&) {
  console_print(app.con, "\nArguments: %d", static_cast<int>(app.option_words.size()));
  for (const std::string& word : app.option_words) {
    console_print(app.con, "\n");
    console_puts_plain(app.con, shown_option_word(word).c_str());
  }
  console_print(app.con, "\n MRUdir : ");
  console_puts_plain(app.con, app.settings.unit_dir.c_str());
  console_print(app.con, "\n HWdir  : ");
  console_puts_plain(app.con, app.settings.hw_dir.c_str());
  console_print(app.con, "\n CONdir : ");
  console_puts_plain(app.con, app.settings.config_dir.c_str());
}

// The pager gets the full console; the menu panel is redrawn afterwards.
void cmd_help(App& app, MenuState& menu) {
  full_screen(app);
  help_pager(app);
  menu.panel_code = kPanelEverything;
}

// Shows the configuration stripped, with "tmp.cfu" as the name passed; the panel is redrawn
// afterwards.
void cmd_stripped_config(App& app, MenuState& menu) {
  full_screen(app);
  show_config_stripped(app, "tmp.cfu");
  menu.panel_code = kPanelEverything;
}

// The field holds at most kAddressTextCap characters and starts from the current address; on
// Escape the prompt sets escape_flag and the settings stay as they were. An accepted address is
// cut to the cap and the aux address number reset to 0.
void cmd_unit_address(App& app, MenuState&) {
  std::string address;
  prompt_string(app.con, "Change MRU IP : ", app.settings.unit_address_text, address,
                static_cast<int>(kAddressTextCap));
  if (app.con.prompt.escape_flag) return;
  app.settings.unit_address_text = cut_text(address, kAddressTextCap);
  app.settings.aux_address_number = 0;
}

// Prints the receiver counters and waits for a key; 'c' clears them, and the line is cleared
// whatever key was pressed.
void cmd_receiver_counters(App& app, MenuState&) {
  console_print(app.con, "%s", rx_counters_text(app.rx).c_str());
  if (key_wait(app.con) == 'c') rx_clear_counters(app.rx);
  console_clear_line(app.con);
}

// The test menu runs in its own screen, so the whole panel is redrawn on return.
void cmd_test_menu(App& app, MenuState& menu) {
  test_menu(app);
  menu.panel_code = kPanelEverything;
}

// The terminal on the data channel, with the unit's output on and the
// live-data endpoint open while it runs.
void cmd_terminal(App& app, MenuState& menu) {
  // Channel 8 stands for the first UDP slot; the live-data endpoint opens only in UDP mode for a
  // slot inside the channel table, is closed after the terminal ends, and the unit's output is
  // switched off again.
  set_unit_output(*app.proto, 1);
  const int slot = app.data_channel == 8 ? cfg::kFirstUdpSlot : app.data_channel;
  const bool endpoint = app.link->udp_mode != 0 && slot >= 0 && slot < cfg::kChannels;
  if (endpoint)
    udp_open_data_socket(app.link->udp, 1, app.config.unit_address.c_str(),
                         app.config.channels[slot].port);
  terminal_run(app, app.data_channel);
  if (endpoint) udp_open_data_socket(app.link->udp, 0, "", 0);
  set_unit_output(*app.proto, 0);
  menu.panel_code = kPanelWhole;
}

// Runs the site tool script with the unit address text as its one argument; exit status 0 shows
// OK, anything else NOT OK.
void cmd_tool_script(App& app, MenuState&) {
  constexpr const char* kToolScript = "tlsvorn.sh";
  console_print(app.con, "\nrun vorn tool script: ");
  console_puts_plain(app.con, site_script_path(kToolScript).c_str());
  const int status = run_site_script(app, kToolScript, {app.settings.unit_address_text});
  console_print(app.con, status == 0 ? "\nOK" : "\nNOT OK");
}

// Alt-R and Alt-S switch the unit's data output on and off with no other effect.
void cmd_output_on(App& app, MenuState&) { set_unit_output(*app.proto, 1); }
void cmd_output_off(App& app, MenuState&) { set_unit_output(*app.proto, 0); }

// The main menu: its items in screen order (the first column holds nine),
// then the commands it does not list. An item without a command only asks
// for the menu again when its key is given.
struct MainCommand {
  // The key as key_wait reports it: plain characters, or the key::fkey, ctrl and alt codes; 0
  // marks an entry no key picks.
  int key;
  const char* text;  // nullptr: not listed
  int right;         // 0: no access check
  void (*run)(App&, MenuState&);
};

// Entries with a nullptr text are reached only by their key; the entry with key 0 and empty text
// is a listed blank line. Alt-H and Alt-T both run the terminal, and R and C both send the
// configuration.
constexpr MainCommand kMainMenu[] = {
    {'I', " I  get info from Unit", 0, cmd_unit_info},
    {'7', " 7  init SC7 board", kRightProduction, cmd_board_test_7},
    {key::fkey(8), " F8 build system", kRightProduction, cmd_build_system},
    {'O', " O  get config, status file from Unit", 0, cmd_fetch_config},
    {'R', " R  read config file and send to Unit ", 0, cmd_send_config},
    {'L', " L  display & log Unit data", 0, cmd_live_data},
    {'G', " G  graphic view", 0, cmd_graphs},
    {'M', " M  mode change", 0, cmd_restart},
    {'P', " P  copy program file to Unit ", 0, cmd_send_program},
    {'F', " F  copy other file to Unit ", 0, cmd_send_other},
    {'S', " S  show Unit status", 0, cmd_status_view},
    {'W', " W  write .cfu file", 0, cmd_write_config},
    {'T', " T  test menu", 0, cmd_test_menu},
    {'3', " 3  change COM port", 0, cmd_change_com_port},
    {0, "", 0, nullptr},
    {'?', " ?  reconnect to Unit", 0, cmd_reconnect},
    {'.', " .  exit VORN", 0, cmd_quit_asked},
    {'Q', nullptr, 0, cmd_quit},
    {'V', nullptr, 0, cmd_show_info},
    {'E', nullptr, 0, cmd_obsolete},
    {key::ctrl('a'), nullptr, 0, cmd_angle_unit},
    {key::ctrl('v'), nullptr, 0, cmd_verbose},
    {key::ctrl('y'), nullptr, 0, cmd_screen_style},
    {key::alt('a'), nullptr, 0, cmd_arguments},
    {key::fkey(1), nullptr, 0, cmd_help},
    {key::fkey(2), nullptr, 0, cmd_stripped_config},
    {key::fkey(4), nullptr, kRightBasic, cmd_unit_address},
    {key::fkey(5), nullptr, kRightService, cmd_checkout},
    {key::ctrl('u'), nullptr, 0, cmd_receiver_counters},
    {key::alt('r'), nullptr, 0, cmd_output_on},
    {key::alt('s'), nullptr, 0, cmd_output_off},
    {key::alt('o'), nullptr, 0, cmd_fetch_config_backup},
    {key::fkey(3), nullptr, 0, cmd_copy_from_unit},
    {key::alt('e'), nullptr, 0, cmd_data_channel},
    {key::fkey(12), nullptr, kRightService, cmd_wash_cfu},
    {'B', nullptr, 0, cmd_baud_parity},
    {key::alt('i'), nullptr, kRightBasic, cmd_aux_address},
    {key::alt('b'), nullptr, 0, cmd_unit_baud},
    {'5', nullptr, kRightService, cmd_backup_catalogue},
    {'6', nullptr, kRightService, cmd_copy_unit_files},
    {key::ctrl('l'), nullptr, kRightService, cmd_clear_events},
    {key::alt('v'), nullptr, 0, cmd_verbose_mask},
    {key::alt('y'), nullptr, 0, cmd_binary_commands},
    {'C', nullptr, 0, cmd_send_config},
    {key::ctrl('r'), nullptr, 0, cmd_send_config_tmp},
    {key::alt('f'), nullptr, 0, cmd_send_param_lines},
    {key::ctrl('p'), nullptr, 0, cmd_wash_params},
    {key::alt('l'), nullptr, 0, cmd_live_data_udp},
    {key::ctrl('g'), nullptr, 0, cmd_graphs_scrolling},
    {key::alt('g'), nullptr, 0, cmd_graphs_selective},
    {key::alt('h'), nullptr, 0, cmd_terminal},
    {key::alt('t'), nullptr, 0, cmd_terminal},
    {key::alt('q'), nullptr, kRightService, cmd_tool_script},
    {key::fkey(10), nullptr, 0, cmd_remote_module},
    {key::fkey(11), nullptr, kRightService, cmd_analog_test},
    {'8', nullptr, kRightProduction, cmd_board_test_8},
    {'9', nullptr, kRightProduction, cmd_board_test_9},
};

}  // namespace

// Rebuilt on each call from kMainMenu in table order; each run captures app and state by
// reference, so both must outlive the items, and an entry without a command keeps an empty run.
std::vector<MenuItem> main_menu_items(App& app, MenuState& state) {
  std::vector<MenuItem> items;
  for (const MainCommand& c : kMainMenu) {
    MenuItem item{c.key, c.text, c.right, nullptr};
    if (c.run != nullptr) item.run = [&app, &state, run = c.run] { run(app, state); };
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace vorn
