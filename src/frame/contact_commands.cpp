// The contact commands of the main menu (see contact_commands.h). Commands
// that end by contacting the unit again push '?' for the next pass of the
// main loop instead of calling the reconnect themselves.
#include "frame/contact_commands.h"

#include "console/keycodes.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "frame/contact.h"
#include "frame/main_menu.h"
#include "protocol/catalogue.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

// poll_unit_ready asks for the status word at most this many times and answers -1 when every query
// fails.
constexpr int kReadyQueries = 5;
constexpr int kReconnectPauseMs = 1000;
constexpr int kSecondMs = 1000;  // one step of the wait after a restart
constexpr int kComPromptMax = 16000;
constexpr int kUdpPortAbove = 5000;  // a COM answer above this is a UDP port
// A restart mode indexes kRestartOrders once kRestartModeNormal is subtracted: mode 2 gives index
// 0 (the normal order), 3 gives 1 (free run) and 4 gives 2 (calibration).
constexpr int kRestartModeNormal = 2;
constexpr int kRestartModeFreeRun = 3;
constexpr int kRestartModeCalibrate = 4;

// Restart modes of the prompt (2..4) and the orders they send.
constexpr uint8_t kRestartOrders[] = {cat::kRestartNormal, cat::kRestartFreeRun,
                                      cat::kRestartCalibration};

void push_reconnect(App& app) { key_push(app.con, '?'); }

// Puts the link on UDP, as start-up does for COM port 0.
void switch_to_udp(App& app) {
  // The command pause and the data channel are set to their UDP values before the link opens. The
  // link then opens with baud 0, parity 0 and kUdpLinkPortSwitch as the port.
  app.command_pause = kCommandPauseUdpMs;
  app.data_channel = kUdpDataChannel;
  app.link->udp.system_port = app.settings.udp_system_port;
  udp_startup(app.link->udp);
  link_open(*app.link, 0, 0, kUdpLinkPortSwitch);
}

void change_to_udp(App& app, int answer) {
  Settings& s = app.settings;
  // An answer above 5000 is taken as the UDP port itself and clears the aux address number; for
  // example 7550 stores udp_port 7550. An answer of 0 keeps the stored port.
  if (answer > kUdpPortAbove) {
    s.udp_port = answer;
    s.aux_address_number = 0;
  }
  // A com_port of 0 means UDP elsewhere as well; trace_link_text, for example, reports it as "udp
  // <address>:<port>".
  s.com_port = 0;
  switch_to_udp(app);
  // When discovery ends in kDiscoverQuit, no '?' is pushed, so the next pass only shows the menu
  // again.
  if (udp_discover(app, kDiscoverReopen, s.unit_address_text, s.udp_port) == kDiscoverQuit) return;
  push_reconnect(app);
}

void change_to_serial(App& app, int port) {
  Settings& s = app.settings;
  // The port is stored before the baud prompt. Escaping there keeps the new port but leaves
  // baud_index, the command pause and the data channel as they were, and the link stays closed,
  // because cmd_change_com_port closed it.
  s.com_port = port;
  const int baud = prompt_choice(app.con, "\n Select VORN baud          :    ", kBaudNames, 0,
                                 kBaudCount, s.baud_index);
  if (app.con.prompt.escape_flag) return;
  s.baud_index = baud;
  app.command_pause = kCommandPauseSerialMs;
  app.data_channel = port;
  // When the port does not open, the refused rate is reported and a key is awaited. '.' or Esc
  // abandons the change; any other key still pushes the reconnect.
  if (!link_open(*app.link, kBaudTable[baud].hundreds, s.parity, port)) {
    report_refused_rate(app);
    console_print(app.con, "\nCould not open COM%1d\n", port);
    const int key = key_wait(app.con);
    if (key == '.' || key == key::kEscape) return;
  }
  push_reconnect(app);
}

// Preselects the unit's current mode when it is free run (3) or calibrate (4); any other unit
// mode, such as 0 or 2, gives normal (2).
int restart_mode_default(const App& app) {
  const int mode = app.info.unit_mode;
  return mode == kRestartModeFreeRun || mode == kRestartModeCalibrate ? mode : kRestartModeNormal;
}

}  // namespace

// The countdown starts from the whole seconds already passed. A restart 3500 ms ago gives t = 3,
// so seven one-second pauses follow, printing 7 down to 1. The "\b\b\b" steps back over the three
// printed characters, so each number overwrites the one before. After 10 s or more the loop does
// not run.
void wait_after_restart(App& app) {
  if (app.info.sw_version >= kRestartWaitVersion) return;
  if (app.contact.restart_time_ms == kNoRestart) return;
  const int64_t since_ms = app.clock->monotonic_ms() - app.contact.restart_time_ms;
  for (int64_t t = since_ms / kSecondMs; t < kRestartWaitSeconds; ++t) {
    pause_ms(app.con, kSecondMs);
    console_print(app.con, " %2d\b\b\b", static_cast<int>(kRestartWaitSeconds - t));
  }
}

int64_t poll_unit_ready(App& app) {
  // A negative answer from query_status_item counts as no answer; the first non-negative word ends
  // the polling.
  for (int i = 0; i < kReadyQueries; ++i) {
    const int64_t word = query_status_item(*app.proto, cat::kStatusWordItem);
    if (word >= 0) return word;
  }
  return -1;
}

void cmd_reconnect(App& app, MenuState& menu) {
  const int result = contact_unit(app, kContactNormal);
  console_layout(app.con);
  // Information and configuration are fetched only after a contact is made with a configuration
  // that is not virgin. A non-IMU unit always re-reads both; an IMU unit re-reads only the
  // information record, and only when the stored one is invalid.
  if (result == kContactMade && app.config.origin != kConfigVirgin) {
    if (!app.contact.imu_unit) {
      query_unit_info(app, 0);
      // A non-zero result from reconnect_config stops for a key so its messages can be read before
      // the panel is redrawn.
      if (reconnect_config(app) != 0) {
        console_print(app.con, "\n - OK ?");
        key_wait(app.con);
      }
    } else if (!app.info.valid) {
      query_unit_info(app, 0);
    }
  }
  // The pause keeps the reconnect's output on the screen for a moment before the next pass redraws
  // the whole panel.
  pause_ms(app.con, kReconnectPauseMs);
  menu.panel_code = kPanelWhole;
}

void cmd_change_com_port(App& app, MenuState&) {
  Settings& s = app.settings;
  // The link is closed before the prompt, so an escape from this command leaves no link open.
  link_close(*app.link);
  // A com_port of -1 (start-up still has to ask) is offered as 0, UDP, in the prompt.
  if (s.com_port == -1) s.com_port = 0;
  const int answer = static_cast<int>(
      prompt_int(app.con, "\n Select COM port (0=udp 1,2..  ):", 0, kComPromptMax, s.com_port));
  if (app.con.prompt.escape_flag) return;
  // An answer of 0 or above 5000 means UDP, with the number as the port when it is above 5000;
  // 1..5000 selects that serial COM port.
  if (answer == 0 || answer > kUdpPortAbove)
    change_to_udp(app, answer);
  else
    change_to_serial(app, answer);
}

void cmd_baud_parity(App& app, MenuState& menu) {
  Settings& s = app.settings;
  // The command works only on a serial link; UDP (0) and an unset port (-1) return at once.
  if (s.com_port <= 0) return;
  const int baud =
      prompt_choice(app.con, "\n\nSelect VORN baud  : ", kBaudNames, 0, kBaudCount, s.baud_index);
  if (app.con.prompt.escape_flag) return;
  const int parity =
      prompt_choice(app.con, "\nSelect VORN mode  : ", kParityNames, 0, kParityCount, s.parity);
  if (app.con.prompt.escape_flag) return;
  // A rate the port did not take is named; the settings keep the rate in use.
  if (!link_open(*app.link, kBaudTable[baud].hundreds, parity, s.com_port) &&
      report_refused_rate(app))
    return;
  // The settings take the new rate and parity only when the port opened, or when
  // report_refused_rate answered zero.
  s.baud_index = baud;
  s.parity = parity;
  app.contact.parity_tries = kParityTriesOne;
  menu.panel_code = kPanelWhole;
}

void cmd_restart(App& app, MenuState&) {
  int mode = kRestartModeNormal;
  // A user without the service right gets the normal restart without a prompt. The prompt keeps
  // the mode within 2..4, so the index into kRestartOrders stays within 0..2.
  if (require_access(app, kRightService)) {
    mode = static_cast<int>(prompt_int(
        app.con, "\nRestart modus ( 2=normal,3=freerun,4=calibrate) : ", kRestartModeNormal,
        kRestartModeCalibrate, restart_mode_default(app)));
    if (app.con.prompt.escape_flag) return;
  } else {
    console_print(app.con, "\nRestarting..");
  }
  restart_unit(app, kRestartOrders[mode - kRestartModeNormal]);
  // After the restart order the link is purged and the verbose mask zeroed; then '?' makes the
  // next pass contact the unit again.
  link_purge(*app.link);
  app.config_state.verbose_mask = 0;
  push_reconnect(app);
}

void cmd_aux_address(App& app, MenuState&) {
  Settings& s = app.settings;
  // The previous number is passed to switch_aux_address together with the new one stored in the
  // settings. An escape leaves the number unchanged.
  const int previous = s.aux_address_number;
  const int n = static_cast<int>(
      prompt_int(app.con, "\nSet MRU Aux IP (0..19):", 0, kAuxAddressMax, previous));
  if (app.con.prompt.escape_flag) return;
  s.aux_address_number = n;
  switch_aux_address(app, kDiscoverFound, previous);
}

void cmd_unit_baud(App& app, MenuState&) { change_unit_baud(app); }

}  // namespace vorn
