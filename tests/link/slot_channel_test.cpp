// The serial slots 1 and 2 as byte channels of the link: the same steps (an
// identification asked and answered, a stale reply purged, the close) run
// through a pseudo-terminal on each slot and through an in-memory pipe
// standing in for the power supply. The test plays the device side.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "link/memory_link.h"
#include "link/unit_link.h"

namespace vorn {
namespace {

// PtyDevice points VORN_COM7 at its pseudo-terminal, so that opening port 7 on a slot reaches the
// test's device.
constexpr int kPort = 7;         // COM7, named by VORN_COM7 for the test
// The bound counts empty polls of 1 ms each in channel_reads and wait_available, so a wait gives
// up after about 2 s of silence.
constexpr int kSettleMs = 2000;  // bound for the kernel to pass bytes through a pseudo-terminal

// The far side of a slot channel.
class Device {
 public:
  // The destructor is virtual so that the fixture's unique_ptr<Device> runs PtyDevice's
  // destructor, which unsets VORN_COM7 and closes the master.
  virtual ~Device() = default;
  virtual void writes(const std::string& text) = 0;
  virtual std::string reads() = 0;  // what has arrived so far
};

class PtyDevice final : public Device {
 public:
  // The master is non-blocking, so reads() gets -1 at once when nothing waits. If grantpt or
  // unlockpt fails, master_ is already non-negative and the destructor still closes it.
  PtyDevice() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    ::setenv("VORN_COM7", ::ptsname(master_), 1);
  }
  ~PtyDevice() override {
    ::unsetenv("VORN_COM7");
    if (master_ >= 0) ::close(master_);
  }
  void writes(const std::string& text) override {
    ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Stops after 20 empty reads in a row, each followed by a 1 ms sleep. Any byte resets the count,
  // so a reply whose bytes arrive less than about 20 ms apart comes back whole.
  std::string reads() override {
    std::string out;
    char buf[256];
    for (int idle = 0; idle < 20;) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        idle = 0;
      } else {
        ++idle;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return out;
  }

 private:
  int master_ = -1;
};

// Holds the unit end of the MemoryPipe, while SetUp gives the link the tool end.
class MemoryDevice final : public Device {
 public:
  explicit MemoryDevice(MemoryEnd& end) : end_(end) {}
  void writes(const std::string& text) override {
    ASSERT_EQ(
        end_.write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size())),
        static_cast<int>(text.size()));
  }
  std::string reads() override {
    std::string out;
    // Takes only what the pipe holds at the call, stopping at the first negative read_byte; it
    // never waits.
    for (int b = end_.read_byte(); b >= 0; b = end_.read_byte()) out += static_cast<char>(b);
    return out;
  }

 private:
  MemoryEnd& end_;
};

enum class Stand { Pty, Memory };
struct SlotCase {
  const char* name;
  int slot;
  Stand stand;
};

// Lets gtest name a failing case by its name instead of printing the struct's raw bytes.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class SlotChannel : public ::testing::TestWithParam<SlotCase> {
 protected:
  void SetUp() override {
    // A reference to the link's own pointer, so the assignment below replaces link.supply or
    // link.scanner. Any slot other than kSupplySlot picks the scanner, and on the pty stand the
    // pointer stays as the link holds it.
    ByteChannel*& slot = GetParam().slot == kSupplySlot ? link.supply : link.scanner;
    if (GetParam().stand == Stand::Memory) {
      slot = &pipe.tool();
      device = std::make_unique<MemoryDevice>(pipe.unit());
    } else {
      device = std::make_unique<PtyDevice>();
    }
    // Copied after the swap, so the test drives the same object the link now holds.
    channel = slot;
  }

  // Reads bytes as they come until `count` arrived or the bound ran out.
  std::string channel_reads(size_t count) {
    std::string out;
    // A byte taken does not count against the bound: an 11-byte reply that is already waiting is
    // read in 11 passes with no sleep.
    for (int waited = 0; out.size() < count && waited < kSettleMs;) {
      if (channel->available() != 0) {
        const int b = channel->read_byte();
        if (b >= 0) out += static_cast<char>(b);
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++waited;
    }
    return out;
  }
  void wait_available() {
    for (int waited = 0; channel->available() == 0 && waited < kSettleMs; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  VirtualClock clock;
  UnitLink link{clock};
  MemoryPipe pipe;
  std::unique_ptr<Device> device;
  ByteChannel* channel = nullptr;
};

TEST_P(SlotChannel, AsksReadsPurgesAndCloses) {
  const int slot = GetParam().slot;
  const bool pty = GetParam().stand == Stand::Pty;
  // The memory stand makes the same call, so both stands run one script.
  ASSERT_EQ(channel->open(96, kParityNone, kPort), 1);
  if (pty) {
    // The slot under test has its own descriptor while slot 0 stays at -1.
    EXPECT_GE(serial_fd(link.serial, slot), 0);
    EXPECT_EQ(serial_fd(link.serial, 0), -1) << "the unit's slot stays closed";
  }

  const std::string ask = "*IDN?";
  EXPECT_EQ(
      channel->write(reinterpret_cast<const uint8_t*>(ask.data()), static_cast<int>(ask.size())),
      static_cast<int>(ask.size()));
  EXPECT_EQ(channel->write_byte('\n'), '\n');
  EXPECT_EQ(device->reads(), "*IDN?\n");

  const std::string reply = "PL601 V1.0\n";
  device->writes(reply);
  EXPECT_EQ(channel_reads(reply.size()), reply);
  EXPECT_EQ(channel->read_byte(), -1) << "nothing more waits";

  device->writes("stale");
  // The purge has to find the stale bytes already there, or they could arrive after it and the
  // test would show nothing.
  wait_available();
  EXPECT_NE(channel->available(), 0);
  channel->purge();
  EXPECT_EQ(channel->available(), 0);
  EXPECT_EQ(channel->read_byte(), -1);

  channel->close();
  if (pty) {
    EXPECT_EQ(serial_fd(link.serial, slot), -1);
  }
}

// Pty on both slots; the in-memory pipe only on the supply slot.
INSTANTIATE_TEST_SUITE_P(Slots, SlotChannel,
                         ::testing::Values(SlotCase{"SupplyOnPty", kSupplySlot, Stand::Pty},
                                           SlotCase{"ScannerOnPty", kScannerSlot, Stand::Pty},
                                           SlotCase{"SupplyInMemory", kSupplySlot, Stand::Memory}),
                         [](const ::testing::TestParamInfo<SlotCase>& info) {
                           // The names become the test names, so each must differ from the others
                           // and be usable as a test name.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vorn
