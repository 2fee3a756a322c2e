// Stand-ins for the channel tests and the PPS information until they land.
#include "service/channel_tests.h"
#include "service/pps_info.h"

namespace vorn {

namespace {
int not_available(UnitSession& s) {
  console_print(s.con, "\n - not available");
  return -1;
}
}  // namespace

int comm_test(UnitSession& s) { return not_available(s); }
int comm_check(UnitSession& s) { return not_available(s); }
int dac_channel_test(UnitSession& s) { return not_available(s); }
int set_jb_dacs(UnitSession& s) { return not_available(s); }
int pps_info(UnitSession& s) { return not_available(s); }

}  // namespace vorn
