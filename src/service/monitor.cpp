// The unit's boot monitor and the raw test datagrams, all on UDP endpoint 1:
// the search for the monitor's greeting, the monitor restart datagram, and
// the F9 and F11 test datagrams with their sequence bytes.
//
// Kept true: a greeting counts only when it comes from the unit's own
// address; its text is read within the datagram's length and printed as
// data; every search ends after kSearchRounds rounds at the latest.
#include <cstring>
#include <string>

#include "console/keycodes.h"
#include "protocol/catalogue.h"
#include "service/service_commands.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

constexpr int kSearchRounds = 100;
constexpr int kWaitsPerRound = 10;
constexpr int kSearchWaitMs = 100;
// Datagrams taken in one look: more than a monitor sends, bounded against a flood.
constexpr int kDatagramsPerLook = 64;
constexpr const char kMonitorGreeting[] = "MRU Monitor ";

// The monitor restart: command 33 framed without its sum byte, as the monitor takes it.
constexpr uint8_t kRestartDatagram[] = {cat::kKindCommand, 0x0C, cat::kCmdMonitorRestart, 0x01,
                                        'R', 'S', 'T', 'A', 'R', 'M', 'O', 'N', 0x00, 0x00};
constexpr uint8_t kJxFrameF9 = 0x2E;
constexpr uint8_t kJxFrameF11 = 0x34;

void put_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

void drain(UdpLayer& udp) {
  uint8_t buffer[kUdpDatagramMax];
  for (int n = 0; n < kUdpPurgeLimit && udp_receive(udp, kUdpLinkEndpoint, buffer, sizeof buffer) > 0;
       ++n) {
  }
}

// Takes the waiting datagrams; true when one is the monitor's greeting from
// the unit's address (then printed).
bool greeting_arrived(UnitSession& s) {
  UdpLayer& udp = s.link->udp;
  const UdpEndpoint& ep = udp.endpoints[kUdpLinkEndpoint];
  uint8_t buffer[kUdpDatagramMax + 1];
  for (int n = 0; n < kDatagramsPerLook; ++n) {
    const int length = udp_receive(udp, kUdpLinkEndpoint, buffer, kUdpDatagramMax);
    if (length < 0) return false;
    if (length == 0 || ep.last_sender.address != ep.destination.address) continue;
    const std::string text(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    if (text.find(kMonitorGreeting) == std::string::npos) continue;
    console_print(s.con, "\nMRU Monitor found:\n");
    console_puts_plain(s.con, text.c_str());
    return true;
  }
  return false;
}

}  // namespace

bool monitor_search(UnitSession& s) {
  drain(s.link->udp);
  for (int round = 0; round < kSearchRounds; ++round) {
    console_print(s.con, "%3d\b\b\b", round);
    for (int wait = 0; wait < kWaitsPerRound; ++wait) {
      pause_ms(s.con, kSearchWaitMs);
      if (greeting_arrived(s)) return true;
    }
    if (key_poll(s.con) == 0) continue;
    const int key = key_wait(s.con);
    if (key == key::kEscape || key == '.') return false;
  }
  return false;
}

void cmd_monitor_contact(UnitSession& s) {
  if (!link_is_udp(s)) return;
  for (;;) {
    console_print(s.con, "\n..looking for Monitor ");
    if (monitor_search(s)) break;
    console_print(s.con, "\nNo contact with Monitor");
    if (key_wait(s.con) == '.') return;
  }
  s.link_state = kLinkMonitorContact;
  s.info.unit_mode = kUnitModeMonitor;
  s.contact.unit_identity.clear();
  s.info.type_code = 0;
  s.info.unit_status_word = 0;
}

void cmd_monitor_restart(UnitSession& s) {
  if (!link_is_udp(s)) return;
  console_print(s.con, "\n..sending Restart command to Monitor");
  udp_send(s.link->udp, kUdpLinkEndpoint, kRestartDatagram, sizeof kRestartDatagram);
}

void cmd_test_datagram_f9(UnitSession& s) {
  uint8_t d[24] = {'J', 'X', 0x00, 0x14, kJxFrameF9, s.service.f9_sequence, 0x07, 'a'};
  put_be32(d + 8, 12345);
  put_be32(d + 12, 4321);
  put_be32(d + 16, 1357);
  ++s.service.f9_sequence;
  udp_send(s.link->udp, kUdpLinkEndpoint, d, sizeof d);
}

void cmd_test_datagram_f11(UnitSession& s) {
  const uint8_t d[8] = {'J', 'X', 0x00, 0x04, kJxFrameF11, s.service.f11_sequence, 0x00, 0x01};
  ++s.service.f11_sequence;
  udp_send(s.link->udp, kUdpLinkEndpoint, d, sizeof d);
}

}  // namespace vorn
