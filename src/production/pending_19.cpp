// Stand-ins for the board tests and reports until they are merged.
#include <string>

#include "production/board_tests.h"
#include "production/power_supply.h"

namespace vorn {

int six_test(UnitSession& session) {
  console_print(session.con, "\n - not available");
  return -1;
}

int write_six_report(UnitSession& session, const BoardDefault&) {
  console_print(session.con, "\n - not available");
  return 0;
}

int write_hw_report(UnitSession& session) {
  console_print(session.con, "\n - not available");
  return -1;
}

int detect_power_supply(UnitSession& session, std::string&) {
  console_print(session.con, "\n - not available");
  return -1;
}

}  // namespace vorn
