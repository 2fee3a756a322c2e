// The simulated unit's pseudo-terminal (see pty_port.h).
#include "pty_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/serial_port.h"

namespace vorn::sim {
namespace {

// The unit's own rate; a rate outside the table leaves the terminal at 9600.
speed_t speed_of(int baud) {
  unsigned code = B9600;
  serial_speed_code(baud, code);
  return code;
}

constexpr int kPacedReadChunk = 4096;  // one read of a paced port
constexpr int kPacedReadsMax = 64;     // reads of one receive, so a flood cannot hold the loop

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Replaces a symlink at path (never another kind of file) by one to target.
std::optional<std::string> make_link(const std::string& path, const std::string& target) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return path + " exists and is not a symlink";
    if (::unlink(path.c_str()) != 0) return failed(path.c_str());
  }
  if (::symlink(target.c_str(), path.c_str()) != 0) return failed(path.c_str());
  return std::nullopt;
}

}  // namespace

PtyPort::~PtyPort() { close_all(); }

void PtyPort::close_all() {
  if (!link_path_.empty()) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link_path_.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == device_)
      ::unlink(link_path_.c_str());
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  master_ = slave_ = -1;
}

std::optional<std::string> PtyPort::open(const std::string& link_path, int baud) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) return failed("posix_openpt");
  const char* name = nullptr;
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || !(name = ::ptsname(master_))) {
    close_all();
    return failed("pseudo-terminal");
  }
  device_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios tio{};
  if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) {
    close_all();
    return failed(device_.c_str());
  }
  ::cfmakeraw(&tio);  // no echo of the unit's own output before the tool sets the line
  ::cfsetispeed(&tio, speed_of(baud));
  ::cfsetospeed(&tio, speed_of(baud));
  ::tcsetattr(slave_, TCSANOW, &tio);
  if (auto e = make_link(link_path, device_)) {
    close_all();
    return e;
  }
  link_path_ = link_path;
  return std::nullopt;
}

int PtyPort::receive(uint8_t* buffer, int capacity) {
  if (master_ < 0 || capacity <= 0) return 0;
  if (!paced_) {
    const ssize_t n = ::read(master_, buffer, static_cast<size_t>(capacity));
    if (n <= 0) return 0;
    bytes_in_ += static_cast<uint64_t>(n);
    tap_in(buffer, static_cast<int>(n));
    return static_cast<int>(n);
  }
  inbound_.set_byte_ns(byte_ns());
  uint8_t chunk[kPacedReadChunk];
  for (int i = 0; i < kPacedReadsMax; ++i) {
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n <= 0) break;
    inbound_.put(chunk, static_cast<int>(n), now_ns());
  }
  const int n = inbound_.take(buffer, capacity, now_ns());
  bytes_in_ += static_cast<uint64_t>(n);
  tap_in(buffer, n);
  return n;
}

bool PtyPort::send(const uint8_t* data, int length) {
  if (master_ < 0) return false;
  tap_out(data, length);
  if (!paced_) {
    const bool whole = ::write(master_, data, static_cast<size_t>(length)) == length;
    if (whole) bytes_out_ += static_cast<uint64_t>(length);
    return whole;
  }
  outbound_.set_byte_ns(byte_ns());
  const bool whole = outbound_.put(data, length, now_ns()) == length;
  flush();
  return whole;
}

void PtyPort::flush() {
  uint8_t chunk[kPacedReadChunk];
  for (int n; master_ >= 0 && (n = outbound_.take(chunk, sizeof chunk, now_ns())) > 0;) {
    if (::write(master_, chunk, static_cast<size_t>(n)) != n) break;
    bytes_out_ += static_cast<uint64_t>(n);
  }
}

int64_t PtyPort::due_in_ns() const {
  const int64_t now = now_ns();
  const int64_t in = inbound_.due_in_ns(now);
  const int64_t out = outbound_.due_in_ns(now);
  if (in < 0) return out;
  if (out < 0) return in;
  return std::min(in, out);
}

int64_t PtyPort::byte_ns() {
  termios tio{};
  if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) return 0;
  const bool parity = (tio.c_cflag & PARENB) || (tio.c_iflag & INPCK);
  return byte_time_ns(serial_rate_of_code(::cfgetospeed(&tio)), parity,
                      (tio.c_cflag & CSTOPB) ? 2 : 1);
}

std::optional<LineSettings> PtyPort::line() {
  termios tio{};
  if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) return LineSettings{0, -1};
  LineSettings s;
  s.baud = serial_rate_of_code(::cfgetospeed(&tio));
  // The pseudo-terminal driver clears the parity-enable bit whatever the tool
  // sets, but keeps input parity checking, which the tool's serial layer turns
  // on exactly when it uses parity; the odd and stick bits survive as set.
  const bool parity = (tio.c_cflag & PARENB) || (tio.c_iflag & INPCK);
  if (parity && (tio.c_cflag & CMSPAR))
    s.parity = -1;
  else if (parity)
    s.parity = (tio.c_cflag & PARODD) ? 1 : 2;
  return s;
}

}  // namespace vorn::sim
