// The main-menu commands of the file transfer: the configuration file to the
// unit (R, C, and Ctrl-R with "tmp.cfu" as fall-back), the program (P, which
// pushes the restart on success), any other file (F), the calibration
// parameter file in sentence lines (Alt-f) and the parameter-file wash
// (Ctrl-P).
#pragma once

namespace vorn {

struct App;
struct MenuState;

void cmd_send_config(App& app, MenuState& menu);       // R, C
void cmd_send_config_tmp(App& app, MenuState& menu);   // Ctrl-R
void cmd_send_program(App& app, MenuState& menu);      // P
void cmd_send_other(App& app, MenuState& menu);        // F
void cmd_send_param_lines(App& app, MenuState& menu);  // Alt-f
void cmd_wash_params(App& app, MenuState& menu);       // Ctrl-P

}  // namespace vorn
