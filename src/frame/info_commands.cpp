// Key I of the main menu: the information query with its printout; the
// panel shows the new identity at the loop's next pass.
#include "frame/info_commands.h"

#include "frame/app.h"
#include "frame/main_menu.h"
#include "unit/unit_info.h"

namespace vorn {

void cmd_unit_info(App& app, MenuState& menu) {
  query_unit_info(app, 0);
  menu.panel_code = kPanelWhole;
}

}  // namespace vorn
