// The main-menu commands of the file transfer: see transfer_commands.h.
#include "frame/transfer_commands.h"

#include "console/prompts.h"
#include "frame/app.h"
#include "frame/contact_commands.h"
#include "transfer/file_transfer.h"

namespace vorn {

namespace {

// A configuration went over: offer the restart that makes the unit use it.
void send_config_then_restart(App& app, MenuState& menu, int mode) {
  if (copy_file_to_unit(app, mode) != kTransferDone) return;
  if (prompt_yes_no(app.con, "\n - restart ?", 1) == 1) cmd_restart(app, menu);
}

}  // namespace

void cmd_send_config(App& app, MenuState& menu) {
  send_config_then_restart(app, menu, kCopyConfig);
}

void cmd_send_config_tmp(App& app, MenuState& menu) {
  send_config_then_restart(app, menu, kCopyConfigTmp);
}

void cmd_send_program(App& app, MenuState&) {
  wait_after_restart(app);
  const int result = transfer_program(app);
  poll_unit_ready(app);
  if (result == kTransferDone) key_push(app.con, 'm');
}

void cmd_send_other(App& app, MenuState&) { copy_file_to_unit(app, kCopyOther); }

void cmd_send_param_lines(App& app, MenuState&) { send_file_lines(app); }

void cmd_wash_params(App& app, MenuState&) { wash_par_in_unit(app); }

}  // namespace vorn
