// The simulated unit's service side: memory words, task and stack texts
// (command 31, sub-codes 9 to 11), the gyro module records (39 'x'), the
// snoop of its UDP input (32/0x88), the boot monitor that the restart
// datagram starts, and the echo of the terminal's tests.
//
// Memory word at address a reads kMemoryPattern | (a & 0xFFFF), so a test
// can tell which addresses a dump asked for.
#include <algorithm>
#include <cstring>
#include <string>

#include "protocol/catalogue.h"
#include "sim_unit.h"
#include "udp_port.h"

namespace vorn::sim {
namespace {

using namespace cat;

constexpr int kMemoryWords = 16;
constexpr uint32_t kMemoryPattern = 0xC0DE0000;
constexpr const char kTaskText[] =
    "task   prio  stack  used\r\nmain     10   4096   1210\r\nsensor    4   2048    880\r\n";
constexpr const char kStackText[] = "stack check: main 29% sensor 42% net 17%";
constexpr const char kMonitorGreeting[] = "MRU Monitor 2.14 ready";
// The monitor restart datagram: command 33 without its sum byte.
constexpr uint8_t kMonitorRestart[] = {kKindCommand, 0x0C, kCmdMonitorRestart, 0x01, 'R', 'S', 'T',
                                       'A', 'R', 'M', 'O', 'N', 0x00, 0x00};
constexpr int kSenderBytes = 6;
constexpr int kGyroLead = 3;  // payload bytes between the letter and the first record

// A payload's first bytes, with room for a whole frame reserved up front.
Bytes lead(std::initializer_list<uint8_t> bytes) {
  Bytes b;
  b.reserve(256);
  b.insert(b.end(), bytes.begin(), bytes.end());
  return b;
}

void put_be32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

Bytes text_payload(uint8_t sub, const char* text) {
  Bytes payload = lead({kCmdHardware, sub});
  payload.insert(payload.end(), text, text + std::strlen(text) + 1);
  return payload;
}

}  // namespace

void SimUnit::hw_service_record(SimPort& port, const uint8_t* p, int n) {
  const int sub = n > 1 ? p[1] : -1;
  if (sub == kHwMemoryWord && n >= 6) {
    const uint32_t address = uint32_t{p[2]} << 24 | uint32_t{p[3]} << 16 | uint32_t{p[4]} << 8 | p[5];
    Bytes payload = lead({kCmdHardware, kHwMemoryWord});
    for (int k = 0; k < kMemoryWords; ++k) put_be32(payload, kMemoryPattern | ((address + 4 * k) & 0xFFFF));
    answer(port, kKindData, payload);
  } else if (sub == kHwTaskInfo) {
    answer(port, kKindData, text_payload(kHwTaskInfo, kTaskText));
  } else if (sub == kHwStackInfo) {
    answer(port, kKindData, text_payload(kHwStackInfo, kStackText));
  } else {
    log("hardware record " + std::to_string(sub) + " is not simulated: refused");
    ack(port, p[0], kAckUnknown);
  }
}

void SimUnit::svc_gyro_info(SimPort& port, const uint8_t*, int) {
  Bytes payload = lead({kCmdService, kSvcGyroInfo});
  payload.insert(payload.end(), kGyroLead, 0);
  for (const GyroModule& m : d_.gyro_modules) {
    put_be32(payload, uint32_t{m.status} << 24 | (m.serial & 0xFFFFFF));
    payload.push_back(m.type);
    payload.push_back(m.version);
    put_be32(payload, m.time);
  }
  answer(port, kKindData, payload);
}

// Channel 9 hands out what the UDP input met while it was snooped, one datagram per answer, at
// most kSnoopChunkMax bytes at a time (a datagram of exactly that many
// leaves one byte for the next answer, so 128 always means "goes on").
// Other channels have nothing to show.
void SimUnit::snoop_answer(SimPort& port, const uint8_t* p, int n) {
  Bytes payload = lead({kCmdRead, kReadSnoop, 0});
  const int channel = n > 2 ? p[2] + 1 : 0;
  if (channel == 9) svc_.snoop_until_ms = now() + kSnoopKeepsMs;
  if (channel == 9 && !svc_.snooped.empty()) {
    const Bytes& d = svc_.snooped.front();
    size_t take = std::min(d.size() - svc_.snooped_pos, static_cast<size_t>(kSnoopChunkMax));
    if (take == static_cast<size_t>(kSnoopChunkMax) && d.size() - svc_.snooped_pos == take) --take;
    payload[2] = static_cast<uint8_t>(take);
    payload.insert(payload.end(), d.begin() + static_cast<long>(svc_.snooped_pos),
                   d.begin() + static_cast<long>(svc_.snooped_pos + take));
    svc_.snooped_pos += take;
    if (svc_.snooped_pos >= d.size()) {
      svc_.snooped.pop_front();
      svc_.snooped_pos = 0;
    }
  }
  answer(port, kKindData, payload);
}

// Before the unit reads its input: the echo, the snoop's record of the UDP
// input, the monitor restart datagram, and the monitor that takes nothing
// else. True when the input is used up here.
bool SimUnit::service_input(SimPort& port, const uint8_t* data, int length) {
  if (d_.echo) port.send(data, length);
  if (svc_.monitor) return true;
  if (port.datagrams() && length == static_cast<int>(sizeof kMonitorRestart) &&
      std::memcmp(data, kMonitorRestart, sizeof kMonitorRestart) == 0) {
    log("monitor restart");
    svc_.monitor = true;
    svc_.monitor_end_ms = now() + kMonitorStayMs;
    svc_.next_greeting_ms = now() + kMonitorGreetingMs;
    svc_.monitor_port = &port;
    return true;
  }
  const auto* udp = dynamic_cast<const UdpPort*>(&port);
  if (udp == nullptr || now() >= svc_.snoop_until_ms) return false;
  Bytes d = lead({});
  const uint32_t a = udp->peer().address;  // network order: first octet first in memory
  const auto* octets = reinterpret_cast<const uint8_t*>(&a);
  d.insert(d.end(), octets, octets + 4);
  d.push_back(static_cast<uint8_t>(udp->peer().port >> 8));
  d.push_back(static_cast<uint8_t>(udp->peer().port));
  d.insert(d.end(), data, data + length);
  if (svc_.snooped.size() >= static_cast<size_t>(kSnoopDatagramsKept)) {
    svc_.snooped.pop_front();
    svc_.snooped_pos = 0;
  }
  svc_.snooped.push_back(std::move(d));
  static_assert(kSenderBytes == 6);
  return false;
}

void SimUnit::monitor_tick() {
  if (!svc_.monitor) return;
  if (now() >= svc_.monitor_end_ms) {
    svc_.monitor = false;
    start_restart(kRestartNormal);
    return;
  }
  if (now() < svc_.next_greeting_ms) return;
  svc_.next_greeting_ms = now() + kMonitorGreetingMs;
  svc_.monitor_port->send(reinterpret_cast<const uint8_t*>(kMonitorGreeting),
                          static_cast<int>(std::strlen(kMonitorGreeting)));
}

}  // namespace vorn::sim
