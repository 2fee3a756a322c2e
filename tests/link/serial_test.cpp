// The serial layer on a pseudo-terminal: exclusive open, the line settings
// and reconfiguring the open port, reads in driver-sized pieces, the gather
// modes and purge. The test holds the master side and plays the device.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "link/unit_link.h"

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kPort = 5;  // COM5, named by VORN_COM5 for the test

class SerialPty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    ::setenv("VORN_COM5", ::ptsname(master_), 1);
  }
  void TearDown() override {
    link.channel->close();
    ::unsetenv("VORN_COM5");
    ::close(master_);
  }

  termios settings() {
    termios t{};
    EXPECT_EQ(::tcgetattr(serial().slots[0].fd, &t), 0);
    return t;
  }
  SerialLayer& serial() { return link.serial; }

  void device_writes(const Bytes& b) {
    ASSERT_EQ(::write(master_, b.data(), b.size()), static_cast<ssize_t>(b.size()));
  }
  // Waits (briefly, for the kernel) until the port's queue holds n bytes.
  void wait_queued(int n) {
    for (int i = 0; i < 2000 && serial_pending(serial(), 0) < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(serial_pending(serial(), 0), n);
  }
  // What the device side has received so far.
  Bytes device_reads() {
    Bytes out;
    uint8_t buf[1024];
    for (int idle = 0; idle < 20;) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        out.insert(out.end(), buf, buf + n);
        idle = 0;
      } else {
        ++idle;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return out;
  }

  int master_ = -1;
  VirtualClock clock;
  UnitLink link{clock};
};

TEST_F(SerialPty, DeviceNameFromEnvironmentOrTtyS) {
  EXPECT_EQ(serial_device_name(kPort), ::ptsname(master_));
  EXPECT_EQ(serial_device_name(3), "/dev/ttyS2");
}

TEST_F(SerialPty, OpensWithTheLineSettings) {
  ASSERT_EQ(serial_open(serial(), 96, kParityNone, 0, kPort), 1);
  termios t = settings();
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_lflag & ICANON);
  EXPECT_FALSE(t.c_iflag & (IXON | ICRNL));
  EXPECT_FALSE(t.c_oflag & OPOST);
}

TEST_F(SerialPty, ReconfiguresWithoutReopening) {
  ASSERT_EQ(serial_open(serial(), 576, kParityNone, 0, kPort), 1);
  const int fd = serial().slots[0].fd;
  struct Case {
    int hundreds;
    speed_t speed;
    int parity;
    tcflag_t flags;
  };
  const Case cases[] = {
      {12, B1200, kParityOdd, PARENB | PARODD},
      {24, B2400, kParityEven, PARENB},
      {48, B4800, kParityMark, PARENB | PARODD | CMSPAR},
      {96, B9600, kParitySpace, PARENB | CMSPAR},
      {192, B19200, kParityNone, 0},
      {384, B38400, kParityNone, 0},
      {576, B57600, kParityNone, 0},
      {1152, B115200, kParityEven, PARENB},
      {2304, B230400, kParityNone, 0},
      {4608, B460800, kParityNone, 0},
      {9216, B921600, kParityOdd, PARENB | PARODD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hundreds);
    ASSERT_EQ(serial_open(serial(), c.hundreds, c.parity, 0, kPort), 1);
    EXPECT_EQ(serial().slots[0].fd, fd) << "the port stays open";
    termios t = settings();
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ(::cfgetispeed(&t), c.speed);
    // The pty driver clears PARENB itself; odd/mark and mark/space leave
    // their bits, and parity checking tells a parity from none.
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.flags & (PARODD | CMSPAR));
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parity != kParityNone);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
  }
}

// A driver may keep its old rate without failing the request, so the link
// reads the rate back. A pseudo-terminal takes any rate: a stand-in reports
// what a port that cannot run above 115200 baud would.
TEST_F(SerialPty, LinkOpenFailsAtARateThePortDidNotTake) {
  ASSERT_EQ(link_open(link, 1152, kParityNone, kPort), 1);
  EXPECT_EQ(serial_rate(serial(), 0), 115200);
  EXPECT_EQ(serial_rate(serial(), 1), 0) << "a slot that is not open";
  link.port_rate = [this] { return std::min(serial_rate(serial(), 0), 115200); };
  EXPECT_EQ(link_open(link, 2304, kParityNone, kPort), 0);
  EXPECT_EQ(link.refused_rate, 230400);
  EXPECT_EQ(link_open(link, 96, kParityNone, kPort), 1);
  EXPECT_EQ(link.refused_rate, 0);
}

TEST_F(SerialPty, RefusesWhatItCannotOpen) {
  EXPECT_EQ(serial_open(serial(), 96, 0, 0, 0), 0);
  EXPECT_EQ(serial_open(serial(), 96, 0, 0, 40), 0);
  EXPECT_EQ(serial_open(serial(), 96, 0, 3, kPort), 0);
  EXPECT_EQ(serial_open(serial(), 5, 0, 0, kPort), 0) << "a rate outside the table";
  ::setenv("VORN_COM6", "/nonexistent/tty", 1);
  EXPECT_EQ(serial_open(serial(), 96, 0, 1, 6), 0);
  ::unsetenv("VORN_COM6");
  EXPECT_EQ(serial_read_byte(serial(), 1), -1);
  EXPECT_EQ(serial_write_byte(serial(), 'x', 1), -1);
  EXPECT_EQ(serial_pending(serial(), 1), 0);
}

TEST_F(SerialPty, OpensExclusively) {
  ASSERT_EQ(serial_open(serial(), 96, 0, 0, kPort), 1);
  VirtualClock other_clock;
  SerialLayer other(other_clock);
  EXPECT_EQ(serial_open(other, 96, 0, 2, kPort), 0);
}

TEST_F(SerialPty, ReadsInDriverSizedPieces) {
  ASSERT_EQ(serial_open(serial(), 1152, 0, 0, kPort), 1);
  Bytes data(700);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  device_writes(data);
  wait_queued(700);
  EXPECT_EQ(serial_available(serial(), 0), 700) << "the full queue count";
  EXPECT_EQ(serial().slots[0].next_read_size, 500);

  Bytes got;
  got.push_back(static_cast<uint8_t>(serial_read_byte(serial(), 0)));
  EXPECT_EQ(serial().slots[0].read_count, 500) << "one driver read of what was queued";
  EXPECT_EQ(serial_available(serial(), 0), 1) << "1 while the slot buffer holds bytes";
  EXPECT_EQ(serial_pending(serial(), 0), 200) << "the buffer does not count as pending";
  while (got.size() < 700) {
    ASSERT_NE(link_available(link), 0);
    got.push_back(static_cast<uint8_t>(link_read_byte(link)));
  }
  EXPECT_EQ(got, data);
  EXPECT_EQ(link_available(link), 0);
}

TEST_F(SerialPty, ReadByteOnASilentPortGivesUpInTime) {
  ASSERT_EQ(link_open(link, 96, 0, kPort), 1);
  EXPECT_EQ(link_read_byte(link), -1);
  EXPECT_EQ(clock.monotonic_ms(), kSerialReadWaitPolls);
}

// On the real clock a pause for input ends when input is there instead of
// sleeping its whole time (the bound below is far from both the pause and
// any machine's wake-up delay); the virtual clock above sleeps it out.
TEST_F(SerialPty, PauseForInputEndsWhenInputArrivesOnTheRealClock) {
  SystemClock real;
  UnitLink real_link{real};
  ASSERT_EQ(link_open(real_link, 96, 0, kPort), 1);
  constexpr int kPauseMs = 20000;
  constexpr auto kFarBelowThePause = std::chrono::milliseconds(kPauseMs / 4);
  std::thread device([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device_writes({0x5A});
  });
  const auto start = std::chrono::steady_clock::now();
  pause_for_input(real_link, kPauseMs);
  const auto spent = std::chrono::steady_clock::now() - start;
  device.join();
  EXPECT_LT(spent, kFarBelowThePause);
  EXPECT_EQ(link_read_byte(real_link), 0x5A);
  real_link.channel->close();
}

// A terminal whose other side is gone reports itself at once, every time: the
// pause is slept out, so the bounded waits built on it keep their length.
TEST_F(SerialPty, PauseForInputSleepsOutItsTimeWhenTheDeviceIsGone) {
  SystemClock real;
  UnitLink real_link{real};
  ASSERT_EQ(link_open(real_link, 96, 0, kPort), 1);
  ::close(master_);
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);  // for TearDown
  constexpr int kPauseMs = 100;
  constexpr auto kAtLeast = std::chrono::milliseconds(kPauseMs - 10);  // clock steps
  const auto start = std::chrono::steady_clock::now();
  pause_for_input(real_link, kPauseMs);
  EXPECT_GE(std::chrono::steady_clock::now() - start, kAtLeast);
  real_link.channel->close();
}

TEST_F(SerialPty, GatherModes) {
  ASSERT_EQ(link_open(link, 96, 0, kPort), 1);
  EXPECT_EQ(serial().slots[0].gather_mode, kGatherDirect);

  link_write_byte(link, 'A');
  EXPECT_EQ(device_reads(), Bytes{'A'}) << "mode 0 writes at once";

  link_set_gather_mode(link, kGatherCollect);
  link_write_byte(link, 'B');
  link_write_byte(link, 'C');
  EXPECT_TRUE(device_reads().empty());
  link_write_byte(link, '\n');
  EXPECT_EQ(device_reads(), (Bytes{'B', 'C', '\n'})) << "a line feed sends the line";

  link_write_byte(link, 'x');
  link_set_gather_mode(link, kGatherSendNext);
  link_write_byte(link, 'y');
  EXPECT_EQ(device_reads(), (Bytes{'x', 'y'})) << "mode 2 sends with the next byte";
  EXPECT_EQ(serial().slots[0].gather_mode, kGatherCollect);

  link_write_byte(link, 'g');
  const uint8_t block[] = {1, 2, 3};
  EXPECT_EQ(link_write(link, block, 3), 3);
  EXPECT_EQ(device_reads(), (Bytes{'g', 1, 2, 3})) << "gathered bytes go before a block";
}

TEST_F(SerialPty, LongGatheredLineKeepsOverwritingItsTail) {
  ASSERT_EQ(link_open(link, 96, 0, kPort), 1);
  link_set_gather_mode(link, kGatherCollect);
  // Past 256 bytes the count drops back to 255, so the last two places take
  // turns: after 299 bytes and the line feed, 256 bytes leave, the feed last.
  for (int i = 0; i < 299; ++i) link_write_byte(link, 'a' + i % 26);
  link_write_byte(link, '\n');
  const Bytes out = device_reads();
  ASSERT_EQ(out.size(), 256u);
  EXPECT_EQ(out.back(), '\n');
  for (int i = 0; i < 255; ++i) ASSERT_EQ(out[i], 'a' + i % 26) << i;
}

TEST_F(SerialPty, PurgeAndReopenDropInput) {
  ASSERT_EQ(link_open(link, 96, 0, kPort), 1);
  device_writes(Bytes(40, 'q'));
  wait_queued(40);
  link_read_byte(link);
  link_purge(link);
  EXPECT_EQ(link_available(link), 0);

  device_writes(Bytes(10, 'r'));
  wait_queued(10);
  link_read_byte(link);
  ASSERT_EQ(link_available(link), 1);
  EXPECT_EQ(link_open(link, 192, kParityEven, kPort), 1);
  EXPECT_EQ(link_available(link), 0) << "reconfiguring clears the buffers";
}

// A pulled adapter: the device hangs up under the open port, and a new one
// appears at the same name. The next open (the reconnect's baud search)
// must reach the new device, not keep reconfiguring the dead descriptor.
TEST_F(SerialPty, OpenReachesTheDeviceThatCameBackAtTheSameName) {
  char dir_template[] = "/tmp/vorn-replug-XXXXXX";
  ASSERT_NE(::mkdtemp(dir_template), nullptr);
  const std::string name = std::string(dir_template) + "/com5";
  ASSERT_EQ(::symlink(::ptsname(master_), name.c_str()), 0);
  ::setenv("VORN_COM5", name.c_str(), 1);
  ASSERT_EQ(serial_open(serial(), 576, kParityNone, 0, kPort), 1);

  ::close(master_);  // pulled
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master_, 0);
  ASSERT_EQ(::grantpt(master_), 0);
  ASSERT_EQ(::unlockpt(master_), 0);
  ASSERT_EQ(::unlink(name.c_str()), 0);  // plugged back in
  ASSERT_EQ(::symlink(::ptsname(master_), name.c_str()), 0);

  ASSERT_EQ(serial_open(serial(), 576, kParityNone, 0, kPort), 1);
  device_writes({0x43, 0x01});
  wait_queued(2);
  EXPECT_EQ(serial_read_byte(serial(), 0), 0x43);
  ASSERT_EQ(serial_write(serial(), Bytes{0x55}.data(), 1, 0), 1);
  EXPECT_EQ(device_reads(), Bytes{0x55});
  ::unlink(name.c_str());
  ::rmdir(dir_template);
}

}  // namespace
}  // namespace vorn
