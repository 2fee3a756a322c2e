// Stand-ins for the channel tests until they are merged.
#include "service/channel_tests.h"

namespace vorn {

int comm_test(UnitSession& session) {
  console_print(session.con, "\n - not available");
  return -1;
}

int comm_check(UnitSession& session) {
  console_print(session.con, "\n - not available");
  return -1;
}

int set_jb_dacs(UnitSession& session) {
  console_print(session.con, "\n - not available");
  return -1;
}

}  // namespace vorn
