// Stand-in for the communication test until its own implementation lands.
#include "service/channel_tests.h"

namespace vorn {

int comm_test(UnitSession& session) {
  console_print(session.con, "\n - not available");
  return -1;
}

}  // namespace vorn
