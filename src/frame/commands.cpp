// The dispatch table of the main menu and the one-line commands that live
// only there. A key without an entry asks for the menu to be drawn again.
#include "frame/commands.h"

#include "console/keycodes.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "frame/config_commands.h"
#include "frame/contact_commands.h"
#include "frame/info_commands.h"
#include "frame/main_menu.h"
#include "frame/status_commands.h"
#include "frame/transfer_commands.h"

namespace vorn {

namespace {

constexpr int kObsoletePauseMs = 1000;
constexpr int kHitKeyRow39 = 1;

// Angle units offered by Ctrl-A: rad, deg, degrees-minutes-seconds, mils.
const char* const kAngleNames[] = {"rad ", "deg ", "\370'\"", "mils"};
constexpr int kAngleUnitCount = 4;

const char* const kStyleNames[kStyleCount] = {
    kStyles[0].name, kStyles[1].name, kStyles[2].name, kStyles[3].name,
    kStyles[4].name, kStyles[5].name, kStyles[6].name,
};

// Text window over the whole console, before a full-screen command.
void full_screen(App& app) {
  console_set_window(app.con, 1, 1, 80, 40);
  console_scrolling(app.con, false);
  console_clear(app.con);
}

void cmd_quit_asked(App& app, MenuState& menu) {
  console_print(app.con, " .. really ? ");
  int key = key_wait(app.con);
  if (key == '.' || key == 'y') menu.quit = true;
}

void cmd_quit(App&, MenuState& menu) { menu.quit = true; }

void cmd_show_info(App& app, MenuState& menu) {
  show_welcome(app, 2);
  console_print(app.con, "\n");
  if (app.message_board.size() > 1) console_puts_plain(app.con, app.message_board.c_str() + 1);
  hit_a_key(app.con, kHitKeyRow39);
  menu.panel_code = kPanelRedrawAll;
}

void cmd_obsolete(App& app, MenuState&) {
  console_print(app.con, "\nobsolete .. ");
  pause_ms(app.con, kObsoletePauseMs);
}

void cmd_angle_unit(App& app, MenuState& menu) {
  int unit = prompt_choice(app.con, "\nSelect angle display : ", kAngleNames, 0, kAngleUnitCount,
                           app.settings.angle_unit);
  app.settings.angle_unit = unit;
  menu.panel_code = kPanelRedrawAll;
}

void cmd_verbose(App& app, MenuState&) {
  app.settings.verbose = !app.settings.verbose;
  console_print(app.con, app.settings.verbose ? "\nverbose on" : "\nverbose off");
}

void cmd_screen_style(App& app, MenuState& menu) {
  int style = prompt_choice(app.con, "\nSelect screen style : ", kStyleNames, 0, kStyleCount,
                            app.settings.screen_style);
  apply_style(app.con, style);
  app.settings.screen_style = style;
  fill_rect(app.con, 0, 0, app.con.width, app.con.height, app.con.bg);
  menu.panel_code = kPanelRedrawAll;
}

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

void cmd_help(App& app, MenuState& menu) {
  full_screen(app);
  help_pager(app);
  menu.panel_code = kPanelRedrawAll;
}

void cmd_stripped_config(App& app, MenuState& menu) {
  full_screen(app);
  show_config_stripped(app, "tmp.cfu");
  menu.panel_code = kPanelRedrawAll;
}

void cmd_unit_address(App& app, MenuState&) {
  std::string address;
  prompt_string(app.con, "Change MRU IP : ", app.settings.unit_address_text, address,
                static_cast<int>(kAddressTextCap));
  if (app.con.prompt.escape_flag) return;
  app.settings.unit_address_text = cut_text(address, kAddressTextCap);
  app.settings.aux_address_number = 0;
}

void cmd_receiver_counters(App& app, MenuState&) {
  console_print(app.con, "%s", rx_counters_text(app.rx).c_str());
  if (key_wait(app.con) == 'c') rx_clear_counters(app.rx);
  console_clear_line(app.con);
}

void cmd_output_on(App& app, MenuState&) { set_unit_output(*app.proto, 1); }
void cmd_output_off(App& app, MenuState&) { set_unit_output(*app.proto, 0); }

struct Command {
  int key;
  int right;  // 0: no access check
  void (*run)(App&, MenuState&);
};

constexpr Command kCommands[] = {
    {'.', 0, cmd_quit_asked},
    {'Q', 0, cmd_quit},
    {'V', 0, cmd_show_info},
    {'E', 0, cmd_obsolete},
    {key::ctrl('a'), 0, cmd_angle_unit},
    {key::ctrl('v'), 0, cmd_verbose},
    {key::ctrl('y'), 0, cmd_screen_style},
    {key::alt('a'), 0, cmd_arguments},
    {key::fkey(1), 0, cmd_help},
    {key::fkey(2), 0, cmd_stripped_config},
    {key::fkey(4), kRightBasic, cmd_unit_address},
    {key::ctrl('u'), 0, cmd_receiver_counters},
    {key::alt('r'), 0, cmd_output_on},
    {key::alt('s'), 0, cmd_output_off},
    {'O', 0, cmd_fetch_config},
    {key::alt('o'), 0, cmd_fetch_config_backup},
    {'W', 0, cmd_write_config},
    {key::fkey(3), 0, cmd_copy_from_unit},
    {key::alt('e'), 0, cmd_data_channel},
    {key::fkey(12), kRightService, cmd_wash_cfu},
    {'I', 0, cmd_unit_info},
    {'?', 0, cmd_reconnect},
    {'3', 0, cmd_change_com_port},
    {'B', 0, cmd_baud_parity},
    {'M', 0, cmd_restart},
    {key::alt('i'), kRightBasic, cmd_aux_address},
    {key::alt('b'), 0, cmd_unit_baud},
    {'S', 0, cmd_status_view},
    {'5', kRightService, cmd_backup_catalogue},
    {'6', kRightService, cmd_copy_unit_files},
    {key::ctrl('l'), kRightService, cmd_clear_events},
    {key::alt('v'), 0, cmd_verbose_mask},
    {key::alt('y'), 0, cmd_binary_commands},
    {'R', 0, cmd_send_config},
    {'C', 0, cmd_send_config},
    {key::ctrl('r'), 0, cmd_send_config_tmp},
    {'P', 0, cmd_send_program},
    {'F', 0, cmd_send_other},
    {key::alt('f'), 0, cmd_send_param_lines},
    {key::ctrl('p'), 0, cmd_wash_params},
};

}  // namespace

void menu_dispatch(App& app, MenuState& menu, int key) {
  if (key == 0) return;
  for (const Command& c : kCommands) {
    if (c.key != key) continue;
    if (c.right && !require_access(app, c.right)) return;
    c.run(app, menu);
    return;
  }
  menu.needs_drawing = true;
}

}  // namespace vorn
