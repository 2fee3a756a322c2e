// What the simulated unit keeps for the service commands: the datagrams its
// UDP input met (with their senders) for the snoop, and the boot monitor
// that the monitor restart datagram starts.
//
// Invariants: at most kSnoopDatagramsKept datagrams wait for the snoop, each
// at most its port's datagram size; the monitor greets only while it runs.
#pragma once

#include <cstdint>
#include <deque>

#include "port.h"
#include "records.h"

namespace vorn::sim {

constexpr int kSnoopDatagramsKept = 64;
constexpr int kSnoopChunkMax = 128;    // snooped bytes in one answer; 128 goes on in the next
constexpr int kMonitorStayMs = 20000;  // the monitor runs this long, then the unit restarts
constexpr int kMonitorGreetingMs = 500;
constexpr int kSnoopKeepsMs = 2000;  // the UDP input is recorded this long after a snoop request
constexpr int kNetCounterItem = 12;  // status item: a counter one up every kNetCounterStepMs
constexpr int kNetCounterStepMs = 50;

struct ServiceSim {
  // Datagrams of the UDP input, each led by the sender's address (4 bytes,
  // first octet first) and port (2 bytes, big-endian); the front one may be
  // partly taken already.
  std::deque<Bytes> snooped;
  size_t snooped_pos = 0;
  int64_t snoop_until_ms = -1;  // the UDP input is recorded until then
  bool monitor = false;
  int64_t monitor_end_ms = 0;
  int64_t next_greeting_ms = 0;
  SimPort* monitor_port = nullptr;
};

}  // namespace vorn::sim
