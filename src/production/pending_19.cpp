// Stand-ins for the laboratory power supply until it lands.
#include "production/power_supply.h"

namespace vorn {

int detect_power_supply(UnitSession& s, std::string& reply) {
  reply.clear();
  console_print(s.con, "\n - not available");
  return 0;
}

int set_power_supply(UnitSession& s, double, double) {
  console_print(s.con, "\n - not available");
  return -1;
}

}  // namespace vorn
