// Stand-ins for the test menu's commands until they are merged.
#include "service/test_menu.h"

namespace vorn {

int set_unit_clock(UnitSession& session, int) {
  console_print(session.con, "\n - not available");
  return -1;
}

void mrg_info(UnitSession& session) { console_print(session.con, "\n - not available"); }

}  // namespace vorn
