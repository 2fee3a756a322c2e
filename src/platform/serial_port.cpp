// The serial layer over termios (see serial_port.h).
//
// A port is opened non-blocking and exclusive (TIOCEXCL and an flock), set
// raw with 8 data bits and two stop bits. Opening an open slot only
// reconfigures the device, so a baud search changes the rate without
// reopening, unless the device behind the descriptor is gone (a pulled
// adapter hangs up) or its name now stands for another device (the adapter
// plugged back in): then the name is opened anew. Reads never wait: the
// queue count taken by the last poll is what the next driver read asks for.
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vorn {
namespace {

struct BaudEntry {
  int hundreds;
  speed_t speed;
};

// Every rate the unit and the laboratory equipment use, 1200 to 921600 bit/s.
constexpr BaudEntry kBaudRates[] = {
    {12, B1200},     {24, B2400},     {48, B4800},     {96, B9600},
    {192, B19200},   {384, B38400},   {576, B57600},   {1152, B115200},
    {2304, B230400}, {4608, B460800}, {9216, B921600},
};

bool valid_slot(int slot) { return slot >= 0 && slot < kSerialSlots; }

SerialPort* open_slot(SerialLayer& s, int slot) {
  if (!valid_slot(slot) || s.slots[slot].fd < 0) return nullptr;
  return &s.slots[slot];
}

bool speed_of(int hundreds, speed_t& speed) {
  unsigned code = 0;
  if (!serial_speed_code(hundreds * 100, code)) return false;
  speed = code;
  return true;
}

tcflag_t parity_flags(int parity) {
  switch (parity) {
    case kParityOdd:
      return PARENB | PARODD;
    case kParityEven:
      return PARENB;
    case kParityMark:
      return PARENB | PARODD | CMSPAR;
    case kParitySpace:
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

int open_device(SerialLayer& s, int port) {
  const std::string name = serial_device_name(port);
  int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    s.last_error = errno;
    return -1;
  }
  if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    s.last_error = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the open descriptor no longer reaches the device its port names:
// the device hung up, or the name was made again for another device.
bool device_gone(int fd, int port) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return true;
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0) return true;
  if (::stat(serial_device_name(port).c_str(), &named) != 0) return true;
  return held.st_rdev != named.st_rdev || held.st_ino != named.st_ino;
}

// Whether the device holds what was asked, but for the parity-enable bit: a
// pseudo-terminal drops that bit, and the C library then reports a request
// that changed nothing else as a failure (EINVAL) although it took.
bool took_all_but_parity_bit(int fd, const termios& wanted) {
  termios now{};
  if (::tcgetattr(fd, &now) != 0) return false;
  constexpr tcflag_t kIgnored = PARENB;
  return ::cfgetispeed(&now) == ::cfgetispeed(&wanted) &&
         ::cfgetospeed(&now) == ::cfgetospeed(&wanted) && now.c_iflag == wanted.c_iflag &&
         now.c_oflag == wanted.c_oflag && now.c_lflag == wanted.c_lflag &&
         (now.c_cflag & ~kIgnored) == (wanted.c_cflag & ~kIgnored);
}

// Raw 8-bit frames with two stop bits and the given parity; the receiver is on
// and modem lines are ignored. Hardware flow control stays as the driver had it;
// software flow control is off because binary frames carry XON and XOFF bytes.
bool configure(SerialLayer& s, int fd, speed_t speed, int parity) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    s.last_error = errno;
    return false;
  }
  const tcflag_t keep_cflag = tio.c_cflag & CRTSCTS;
  tio.c_iflag = parity == kParityNone ? 0 : INPCK;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  tio.c_cflag = keep_cflag | CS8 | CSTOPB | CREAD | CLOCAL | parity_flags(parity);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) {
    s.last_error = errno;
    return false;
  }
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    s.last_error = errno;
    if (s.last_error != EINVAL || !took_all_but_parity_bit(fd, tio)) return false;
  }
  int dtr = TIOCM_DTR;
  ::ioctl(fd, TIOCMBIC, &dtr);  // DTR held low; devices without modem lines refuse harmlessly
  return true;
}

// Writes within the time budget of kWriteMsPerByte and kWriteMsConstant;
// what the driver has not taken by then is dropped, as a short write. done
// counts the bytes that left.
bool write_some(SerialLayer& s, int fd, const uint8_t* data, int length, int& done) {
  int budget_ms = kWriteMsConstant + kWriteMsPerByte * length;
  while (done < length) {
    ssize_t n = ::write(fd, data + done, static_cast<size_t>(length - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      s.last_error = errno;
      return false;
    }
    if (budget_ms-- <= 0) return true;
    s.clock->sleep_ms(1);
  }
  return true;
}

// write_some, and the bytes that left shown to the tap.
bool write_all(SerialLayer& s, int slot, int fd, const uint8_t* data, int length) {
  int done = 0;
  const bool ok = write_some(s, fd, data, length, done);
  if (s.tap && done > 0) s.tap(serial_slot_name(slot), TapDirection::ToDevice, data, done);
  return ok;
}

void reset_buffers(SerialPort& p) {
  p.read_count = 0;
  p.read_pos = 0;
}

}  // namespace

SerialLayer::~SerialLayer() {
  for (int slot = 0; slot < kSerialSlots; ++slot) serial_close(*this, slot);
}

const char* serial_slot_name(int slot) {
  static constexpr const char* kNames[kSerialSlots] = {"link", "supply", "scanner"};
  return valid_slot(slot) ? kNames[slot] : "serial";
}

std::string serial_device_name(int port) {
  char variable[16];
  std::snprintf(variable, sizeof variable, "VORN_COM%d", port);
  if (const char* given = std::getenv(variable); given && *given) return given;
  return "/dev/ttyS" + std::to_string(port - 1);
}

int serial_open(SerialLayer& s, int baud_hundreds, int parity, int slot, int port) {
  if (port < kSerialFirstPort || port > kSerialLastPort || !valid_slot(slot)) return 0;
  SerialPort& p = s.slots[slot];
  if (s.open_count[slot]++ == 0) p.fd = -1;
  speed_t speed;
  if (!speed_of(baud_hundreds, speed)) return 0;
  if (p.fd >= 0 && device_gone(p.fd, port)) serial_close(s, slot);
  if (p.fd < 0) {
    p.fd = open_device(s, port);
    if (p.fd < 0) return 0;
  }
  if (!configure(s, p.fd, speed, parity)) return 0;
  ::tcflush(p.fd, TCIOFLUSH);
  reset_buffers(p);
  p.gather_mode = kGatherDirect;
  return 1;
}

int serial_close(SerialLayer& s, int slot) {
  if (SerialPort* p = open_slot(s, slot)) {
    // The exclusive mark stays with the terminal, not the descriptor: clear
    // it, so a device that outlives this open (a pseudo-terminal) can be
    // opened again.
    ::ioctl(p->fd, TIOCNXCL);
    ::close(p->fd);
    p->fd = -1;
  }
  return 0;
}

void serial_purge(SerialLayer& s, int slot) {
  if (!valid_slot(slot)) return;
  SerialPort& p = s.slots[slot];
  if (p.fd >= 0) ::tcflush(p.fd, TCIOFLUSH);
  reset_buffers(p);
}

int serial_pending(SerialLayer& s, int slot) {
  SerialPort* p = open_slot(s, slot);
  if (!p) return 0;
  int queued = 0;
  if (::ioctl(p->fd, FIONREAD, &queued) != 0 || queued < 0) return 0;
  p->next_read_size = std::min(queued, kSerialReadChunk);
  return queued;
}

int serial_available(SerialLayer& s, int slot) {
  if (valid_slot(slot) && s.slots[slot].read_pos < s.slots[slot].read_count) return 1;
  return serial_pending(s, slot);
}

bool serial_speed_code(int baud, unsigned& code) {
  for (const BaudEntry& e : kBaudRates) {
    if (e.hundreds * 100 == baud) {
      code = e.speed;
      return true;
    }
  }
  return false;
}

int serial_rate_of_code(unsigned code) {
  for (const BaudEntry& e : kBaudRates)
    if (e.speed == code) return e.hundreds * 100;
  return 0;
}

int serial_fd(const SerialLayer& s, int slot) { return valid_slot(slot) ? s.slots[slot].fd : -1; }

int serial_rate(const SerialLayer& s, int slot) {
  const int fd = serial_fd(s, slot);
  termios now{};
  if (fd < 0 || ::tcgetattr(fd, &now) != 0) return 0;
  return serial_rate_of_code(::cfgetospeed(&now));
}

int serial_read_byte(SerialLayer& s, int slot) {
  SerialPort* p = open_slot(s, slot);
  if (!p) return -1;
  if (p->read_pos < p->read_count) return p->read_buffer[p->read_pos++];
  p->read_pos = 0;
  p->read_count = 0;
  const int want = std::clamp(p->next_read_size, 1, kSerialReadChunk);
  ssize_t n = ::read(p->fd, p->read_buffer, static_cast<size_t>(want));
  if (n <= 0) {
    s.last_error = n < 0 ? errno : EAGAIN;
    return -1;
  }
  p->read_count = static_cast<int>(n);
  p->read_pos = 1;
  if (s.tap) s.tap(serial_slot_name(slot), TapDirection::FromDevice, p->read_buffer, p->read_count);
  return p->read_buffer[0];
}

int serial_write_byte(SerialLayer& s, int byte, int slot) {
  SerialPort* p = open_slot(s, slot);
  if (!p) return -1;
  const uint8_t b = static_cast<uint8_t>(byte);
  if (p->gather_mode == kGatherDirect) {
    p->gather_count = 0;
    return write_all(s, slot, p->fd, &b, 1) ? b : -1;
  }
  p->gather_buffer[p->gather_count++] = b;
  if (p->gather_count > kSerialGatherCap) p->gather_count = kSerialGatherCap - 1;
  if (b != '\n' && p->gather_mode != kGatherSendNext) return b;
  const int count = p->gather_count;
  p->gather_count = 0;
  p->gather_mode = kGatherCollect;
  return write_all(s, slot, p->fd, p->gather_buffer, count) ? b : -1;
}

int serial_write(SerialLayer& s, const uint8_t* data, int length, int slot) {
  SerialPort* p = open_slot(s, slot);
  if (!p || length < 0) return -1;
  if (p->gather_count > 0) {
    const int count = p->gather_count;
    p->gather_count = 0;
    p->gather_mode = kGatherCollect;
    if (!write_all(s, slot, p->fd, p->gather_buffer, count)) return -1;
  }
  return write_all(s, slot, p->fd, data, length) ? length : -1;
}

int serial_set_gather_mode(SerialLayer& s, int slot, int mode) {
  if (valid_slot(slot)) s.slots[slot].gather_mode = mode;
  return mode;
}

}  // namespace vorn
