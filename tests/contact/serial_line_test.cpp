// The two things the contact search needs of the serial layer on a
// pseudo-terminal that outlives the tool's open (as the simulator's does):
// a closed port leaves the terminal without its exclusive mark, so it can be
// opened again; and a parity request that changes nothing else is taken,
// although the terminal drops the parity-enable bit.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "link/unit_link.h"

namespace vorn {
namespace {

constexpr int kPort = 6;

class SerialLine : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    ::setenv("VORN_COM6", ::ptsname(master_), 1);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    serial_close(link_.serial, 0);
    ::close(slave_);
    ::close(master_);
  }
  bool exclusive() const {
    int flag = -1;
    EXPECT_EQ(::ioctl(slave_, TIOCGEXCL, &flag), 0);
    return flag != 0;
  }

  int master_ = -1;
  int slave_ = -1;  // the device's other user, as the simulator holds it
  VirtualClock clock_;
  UnitLink link_{clock_};
};

TEST_F(SerialLine, CloseClearsTheExclusiveMark) {
  ASSERT_EQ(serial_open(link_.serial, 576, kParityNone, 0, kPort), 1);
  EXPECT_TRUE(exclusive());
  serial_close(link_.serial, 0);
  EXPECT_FALSE(exclusive());
  EXPECT_EQ(serial_open(link_.serial, 576, kParityNone, 0, kPort), 1);
}

TEST_F(SerialLine, RepeatedParityRequestIsTaken) {
  for (int parity : {kParityEven, kParityOdd}) {
    SCOPED_TRACE(parity);
    ASSERT_EQ(serial_open(link_.serial, 576, parity, 0, kPort), 1);
    EXPECT_EQ(serial_open(link_.serial, 576, parity, 0, kPort), 1);
    termios t{};
    ASSERT_EQ(::tcgetattr(slave_, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B57600));
    EXPECT_TRUE(t.c_iflag & INPCK);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, parity == kParityOdd);
  }
  // A rate the table does not hold still fails.
  EXPECT_EQ(serial_open(link_.serial, 577, kParityEven, 0, kPort), 0);
}

}  // namespace
}  // namespace vorn
