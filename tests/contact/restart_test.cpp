// The restart order and the wait after it, on an in-memory link: the raw
// sentence of a unit and the binary order of an IMU, the countdown passes and
// the keys that end or extend them, a simulated unit that comes back after
// its silence, the wait that older software needs after a restart, and the
// ready poll.
#include <algorithm>
#include <string>

#include "contact_fixture.h"
#include "frame/contact.h"
#include "frame/contact_commands.h"
#include "link/memory_link.h"
#include "protocol/catalogue.h"
#include "sim/sim_unit.h"

namespace vorn::contact_test {
namespace {

using Bytes = std::vector<uint8_t>;

class Restart : public ContactFixture {
 protected:
  void SetUp() override {
    ContactFixture::SetUp();
    link_attach(*app().link, pipe_.tool());
  }
  // Everything the tool wrote so far.
  Bytes sent() {
    Bytes out;
    for (int b; (b = pipe_.unit().read_byte()) >= 0;) out.push_back(static_cast<uint8_t>(b));
    return out;
  }
  static int count(const Bytes& bytes, const Bytes& what) {
    int n = 0;
    for (auto it = bytes.begin();
         (it = std::search(it, bytes.end(), what.begin(), what.end())) != bytes.end(); ++it)
      ++n;
    return n;
  }

  MemoryPipe pipe_;
  const Bytes identity_query_{'C', 1, cat::kCmdIdentity, cat::kCmdIdentity};
};

TEST_F(Restart, CalibrationRestartOfAUnitSendsTheRawSentence) {
  restart_unit(app(), cat::kRestartCalibration);
  const Bytes out = sent();
  const std::string sentence = "$PQDV,28,66\r\n";
  ASSERT_EQ(sentence.size(), 13u);
  ASSERT_GE(out.size(), 13u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 13), sentence);
  EXPECT_EQ(count(out, identity_query_), 19);  // the unit never answered
  EXPECT_EQ(app().contact.restart_time_ms, 1000);
  EXPECT_GE(clock_.monotonic_ms(), 20000);
}

TEST_F(Restart, AnImuGetsTheBinaryOrder) {
  app().contact.imu_unit = true;
  restart_unit(app(), cat::kRestartFreeRun);
  const Bytes out = sent();
  const Bytes order{
      'C',
      3,
      cat::kCmdRestart,
      cat::kRestartGuard,
      cat::kRestartFreeRun,
      static_cast<uint8_t>(cat::kCmdRestart + cat::kRestartGuard + cat::kRestartFreeRun)};
  ASSERT_GE(out.size(), order.size());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), order);
}

struct KeyCase {
  std::string keys;
  int passes;
};

TEST_F(Restart, KeysEndOrExtendTheWait) {
  const KeyCase cases[] = {{"x\n", 1}, {"d\n" + kQuiet, 19 + 50}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keys);
    keys(c.keys);
    restart_unit(app(), cat::kRestartNormal);
    EXPECT_EQ(count(sent(), identity_query_), c.passes);
  }
}

// A simulated unit on the other end: silent for 3 s after the order, then
// its status answer ends the wait.
TEST_F(Restart, UnitThatComesBackEndsTheWait) {
  sim::UnitDescription d = sample("current.unit");
  d.restart_silence_ms = 3000;
  sim::MemoryPort port(pipe_.unit());
  sim::SimUnit unit(d, clock_.time);
  unit.attach(port);
  clock_.after_serve = [&unit] { unit.poll(); };
  send_text(*app().link, cat::kRawBinaryOn);
  restart_unit(app(), cat::kRestartNormal);
  EXPECT_EQ(unit.counters().restarts, 1);
  EXPECT_LT(clock_.monotonic_ms(), 6000);
  EXPECT_GE(poll_unit_ready(app()), 0);
  clock_.after_serve = nullptr;
}

TEST_F(Restart, ReadyPollGivesUpOnASilentUnit) {
  EXPECT_EQ(poll_unit_ready(app()), -1);
  EXPECT_GE(count(sent(), {'C', 2, cat::kCmdStatusItem, 0, cat::kCmdStatusItem}), 5);
}

struct WaitCase {
  int sw_version;
  int64_t since_ms;  // restart order this long ago; -1: none in this run
  int64_t waited_ms;
};

TEST_F(Restart, OlderSoftwareWaitsTenSecondsAfterARestart) {
  const WaitCase cases[] = {
      {5100, 3500, 7000},  // whole seconds 3..9 still to go
      {5100, 12000, 0},
      {5200, 0, 0},
      {5100, -1, 0},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.sw_version);
    clock_.time.advance_ms(20000);
    app().info.sw_version = c.sw_version;
    app().contact.restart_time_ms =
        c.since_ms < 0 ? kNoRestart : clock_.monotonic_ms() - c.since_ms;
    const int64_t start = clock_.monotonic_ms();
    wait_after_restart(app());
    EXPECT_EQ(clock_.monotonic_ms() - start, c.waited_ms);
  }
}

}  // namespace
}  // namespace vorn::contact_test
