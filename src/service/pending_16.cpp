// Stand-in for the clock setting until the test menu's own lands.
#include "console/prompts.h"
#include "protocol/catalogue.h"
#include "service/test_menu.h"
#include "session/unit_files.h"

namespace vorn {

namespace {
constexpr int kClockAnswerWaitS = 3;
constexpr int kSecondChangePolls = 2000;  // 1 ms polls; a second changes within 1000
}  // namespace

int set_unit_clock(UnitSession& session, int mode) {
  if (mode > 0) {
    console_print(session.con, "\nMRU time to be     : %s    ", now_text(session).c_str());
    if (mode % 2 == 1 && prompt_yes_no(session.con, "\nwrite to MRU ?", 1) != 1) return 1;
  }
  const int64_t first = session.clock->calendar_seconds();
  int64_t second = first;
  for (int i = 0; i < kSecondChangePolls && second == first; ++i) {
    pause_ms(session.con, 1);
    second = session.clock->calendar_seconds();
  }
  const uint32_t s = static_cast<uint32_t>(second);
  CommandFrame f = command_frame({cat::kCmdSetClock, 0, static_cast<uint8_t>(s >> 24),
                                  static_cast<uint8_t>(s >> 16), static_cast<uint8_t>(s >> 8),
                                  static_cast<uint8_t>(s)});
  RxFrame answer{};
  const int result = exchange_frame(*session.proto, f, kClockAnswerWaitS, answer);
  if (mode <= 0) return result;
  console_print(session.con, result != 0 ? "\n - write failure - " : "\n - written");
  return result;
}

}  // namespace vorn
