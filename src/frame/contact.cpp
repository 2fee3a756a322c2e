// Contact with the unit (see contact.h): identity, serial search, UDP
// discovery, auxiliary addresses, baud change, restart, contact guard.
//
// Texts that come from the unit (its identity) are kept and printed as data,
// never as a format. Every wait is bounded: the serial search makes at most
// 1 + 16 + 16 x 3 attempts, a discovery round at most 100 polls, the restart
// wait its passes.
#include "frame/contact.h"

#include <cstdio>

#include "console/keycodes.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "livedata/graph_state.h"
#include "protocol/answer_wait.h"
#include "protocol/bytes.h"
#include "protocol/catalogue.h"
#include "session/unit_files.h"
#include "unit/info_panel.h"
#include "unit/unit_info.h"

namespace vorn {

const int kSearchOrder[kSearchOrderLength] = {6, 5, 4, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3, 4, 5, 6};

namespace {

using namespace cat;

constexpr int kIdentityItems = 5;        // items an identity query looks at
constexpr int kIdentityPollLimit = 100;  // about 0.1 s of silence ends it
constexpr int kIdentityBlankAt = 4;      // a unit's identity has a blank here
constexpr const char* kImuPrefix = "Duv6";
constexpr const char* kRemoteModulePrefix = "DeRu";

constexpr int kDiscoverPolls = 100;
constexpr int kDiscoverRepeatAt = 40;  // the announce order goes out once more here
constexpr int kDiscoverPauseMs = 20;
constexpr int kAlternatePauseMs = 2000;
// Rounds in a row whose answer carried serial number 0 before the operator
// is asked: such an answer keeps the search going, but not for ever.
constexpr int kZeroSerialRounds = 10;
constexpr int kKeepSearching = 1;

constexpr int kAuxOrderWait = 2;

constexpr int kRestartSettleMs = 1000;
constexpr int kRestartPasses = 19;
constexpr int kRestartExtension = 50;  // passes added by "d"
constexpr int kRestartPassMs = 1000;

constexpr int kBaudOrderMax = 8;  // n x 115200
constexpr int kBaudOrderDefault = 1;

// One welcome datagram layout: "c", length, code, and where the serial
// number (big-endian 16 bits) stands.
struct WelcomeLayout {
  uint8_t length;
  uint8_t code;
  int serial_offset;
};
constexpr WelcomeLayout kWelcomes[] = {{20, 8, 17}, {35, 7, 29}};

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

long baud_bits(int index) { return kBaudTable[index].hundreds * 100L; }

bool escape_or_dot(int key) { return key == key::kEscape || key == '.'; }

void error_line(App& app, const char* text) {
  colour_pair4(app.con, 1);
  console_print(app.con, "%s", text);
  colour_pair1(app.con, 1);
}

// The zero-terminated text of an answer's payload, never past its length.
std::string payload_text(const RxFrame& frame) {
  const int length = frame[1];
  std::string text;
  for (int i = 0; i < length && frame[2 + i] != 0; ++i) text += static_cast<char>(frame[2 + i]);
  return text;
}

// One receive, with the receiver's default silence shortened for the query.
int receive_briefly(App& app, RxFrame& frame) {
  RxState& rx = app.rx;
  ScopedPollLimit brief(rx,
                        rx.poll_limit == kPollLimitDefault ? kIdentityPollLimit : rx.poll_limit);
  return rx_receive(rx, *app.link, frame);
}

// Forgets the previous unit: identity and kind, status, information record.
// The next unit is judged by its own identity, not by the last one's kind.
void forget_unit(App& app) {
  app.panel.flags |= kPanelEverything;
  clear_unit_info(app.info);
  app.contact.unit_identity.clear();
  app.contact.imu_unit = false;
  app.contact.remote_module_unit = false;
  app.info.unit_mode = kUnitModeUnknown;
  app.info.unit_status_word = 0;
}

// Serial search ----------------------------------------------------------

// Whether the port runs the rate just asked. One it did not take is named on
// a line of its own, and no identity is asked at it: an answer there would
// record a rate the port does not run.
bool port_ready(App& app, bool opened) {
  if (opened) return true;
  if (report_refused_rate(app)) console_print(app.con, "\n");
  return false;
}

bool try_entry(App& app, int index, int parity) {
  Settings& s = app.settings;
  console_print(app.con, "\r - then  trying %5ld baud, %s...   ", baud_bits(index),
                kParityNames[parity]);
  const bool opened = link_open(*app.link, kBaudTable[index].hundreds, parity, s.com_port) != 0;
  if (!port_ready(app, opened) || identify_unit(app) != 0) return false;
  console_print(app.con, "\nContact made: %ld baud, %s...   ", baud_bits(index),
                kParityNames[parity]);
  s.baud_index = index;
  s.parity = parity;
  return true;
}

// The search order with the configured parity; skips the first entry when
// the first try already used it.
bool first_pass(App& app) {
  const int start = app.settings.baud_index == kSearchOrder[0] ? 1 : 0;
  for (int i = start; i < kSearchOrderLength; ++i) {
    if (key_poll(app.con)) return false;
    if (try_entry(app, kSearchOrder[i], app.settings.parity)) return true;
  }
  return false;
}

// The whole search order again, parity_tries parities per rate.
bool second_pass(App& app) {
  const int configured = app.settings.parity;
  for (int index : kSearchOrder) {
    for (int t = 0; t < app.contact.parity_tries; ++t) {
      if (key_poll(app.con)) return false;
      if (try_entry(app, index, (configured + t) % kParityCount)) return true;
    }
  }
  return false;
}

// Answers kContactMade, kNoContact or kContactGivenUp.
int serial_search(App& app) {
  Settings& s = app.settings;
  const bool opened =
      link_open(*app.link, kBaudTable[s.baud_index].hundreds, s.parity, s.com_port) != 0;
  console_print(app.con, "\nSerial channel COM%1d", s.com_port);
  console_print(app.con, "\nContacting Unit..\n");
  console_print(app.con, "\r - first trying %5ld baud, %s...  (hit p for parity check) ",
                baud_bits(s.baud_index), kParityNames[s.parity]);
  bool made = port_ready(app, opened) && identify_unit(app) == 0;
  if (!made) made = first_pass(app);
  if (key_poll(app.con)) {
    const int key = key_wait(app.con);
    if (escape_or_dot(key)) return kContactGivenUp;
    if (key == 'p') app.contact.parity_tries = kParityTriesAll;
  }
  if (!made) made = second_pass(app);
  return made ? kContactMade : kNoContact;
}

// Esc or "." waiting answers true; another waiting key stays for the menu.
bool operator_gave_up(App& app) {
  if (!key_poll(app.con)) return false;
  const int key = key_wait(app.con);
  if (escape_or_dot(key)) return true;
  key_push(app.con, key);
  return false;
}

void check_backup(App& app) {
  const Settings& s = app.settings;
  const int unit = app.config.unit_number;
  if (!s.production_mode || !s.backup_check || unit == app.contact.backup_checked_unit) return;
  if (backup_is_recent(app, unit) == 1) {
    console_print(app.con, "\n\nNew Backup folder not found  :(");
    hit_a_key(app.con, 0);
  }
  app.contact.backup_checked_unit = unit;
}

void contact_made(App& app) {
  ContactState& c = app.contact;
  console_print(app.con, " contact OK");
  app.link_state = kLinkContact;
  c.imu_unit = starts_with(c.unit_identity, kImuPrefix);
  c.remote_module_unit = starts_with(c.unit_identity, kRemoteModulePrefix);
  query_unit_info(app, 1);
  if (c.last_unit_number != app.info.serial) graph_forget_unit(app.live.graph);
  c.last_unit_number = app.info.serial;
  check_backup(app);
}

void no_contact(App& app) {
  app.info.serial = 0;
  error_line(app, " - no contact with Unit");
  app.link_state = kLinkNoContact;
}

}  // namespace

// UDP discovery ------------------------------------------------------------

bool welcome_serial(const uint8_t* d, int n, int& serial) {
  if (n < 3 || d[0] != kKindData) return false;
  for (const WelcomeLayout& w : kWelcomes) {
    if (d[1] != w.length || d[2] != w.code) continue;
    if (n < w.serial_offset + 2) return false;
    serial = ByteReader(d, static_cast<size_t>(n)).seek(w.serial_offset).be16();
    return true;
  }
  return false;
}

namespace {

// What one round of discovery requests brought.
enum class Round { Nothing, ZeroSerial, Found };

// One round of requests and polls. An answer makes its sender the unit: its
// serial number becomes the sender filter (0 lets every sender in still).
Round discovery_round(App& app, std::string& address_text) {
  UnitLink& link = *app.link;
  UdpLayer& u = link.udp;
  send_text(link, kRawBinaryOn);
  CommandFrame announce = command_frame({kCmdService, kServiceGuard, kSvcAnnounce});
  send_frame(link, announce);
  uint8_t datagram[kUdpDatagramMax];
  for (int poll = 0; poll < kDiscoverPolls; ++poll) {
    if (poll == kDiscoverRepeatAt) send_frame(link, announce);
    const int n = udp_receive(u, kUdpLinkEndpoint, datagram, kUdpDatagramMax);
    int serial = 0;
    if (n <= 0) {
      pause_ms(app.con, kDiscoverPauseMs);
      continue;
    }
    if (!welcome_serial(datagram, n, serial)) continue;
    const uint32_t sender = u.endpoints[kUdpLinkEndpoint].last_sender.address;
    u.unit_serial_filter = serial;
    u.unit_ip_address = sender;
    udp_set_destination(u, kUdpLinkEndpoint, sender);
    address_text = udp_address_text(sender);
    return serial != 0 ? Round::Found : Round::ZeroSerial;
  }
  return Round::Nothing;
}

// The operator's answer after a fruitless round: a result, or kKeepSearching.
int operator_choice(App& app, int& other_keys) {
  const int key = key_wait(app.con);
  if (key == key::kEscape || key == 'q' || key == '.') return kDiscoverQuit;
  if (key == 's') return kDiscoverSkip;
  if (key == 'c') return kDiscoverOther;
  if (++other_keys % 2 == 0)
    console_print(app.con, "\n - hit ESC , q or .  to quit, c to continue, s to skip connection");
  console_print(app.con, "\n - trying again...");
  return kKeepSearching;
}

// Orders the unit to address number n and restarts it there.
void order_address(App& app, int n) {
  CommandFrame order =
      command_frame({kCmdService, kServiceGuard, kSvcAuxAddress, static_cast<uint8_t>(n)});
  RxFrame answer{};
  exchange_frame(*app.proto, order, kAuxOrderWait, answer);
  console_print(app.con, "\nMRU found. Change IP..\nRestarting Unit.. ");
  restart_unit(app, kRestartNormal);
}

}  // namespace

int identify_unit(App& app) {
  UnitLink& link = *app.link;
  if (!app.contact.imu_unit) send_text(link, kRawBinaryOn);
  set_unit_output(*app.proto, 0);
  CommandFrame query = command_frame({kCmdIdentity});
  send_frame(link, query);
  RxFrame frame{};
  for (int item = 0; item < kIdentityItems; ++item) {
    const int result = receive_briefly(app, frame);
    if (result == kRxTimeout) return -1;
    if (result == kRxBinary && identity_of_answer(frame, app.contact.unit_identity)) return 0;
  }
  return -1;
}

bool identity_of_answer(const RxFrame& frame, std::string& identity) {
  if (frame[0] != kKindIdentity || payload_byte(frame, kIdentityBlankAt) != ' ') return false;
  identity = payload_text(frame);
  return true;
}

int contact_unit(App& app, int mode) {
  forget_unit(app);
  app.production.gyro_check_due = true;
  if (mode == kContactResetOnly) return kContactMade;
  bool made = false;
  if (app.settings.com_port == 0) {
    made = identify_unit(app) == 0 || identify_unit(app) == 0;
  } else {
    const int result = serial_search(app);
    if (result == kContactGivenUp) return result;
    made = result == kContactMade;
  }
  if (operator_gave_up(app)) return kContactGivenUp;
  if (made)
    contact_made(app);
  else
    no_contact(app);
  return made ? kContactMade : kNoContact;
}

int udp_discover(App& app, int reopen, std::string& address_text, int port) {
  UdpLayer& u = app.link->udp;
  if (reopen == kDiscoverReopen) {
    udp_close(u, kUdpLinkEndpoint);
    udp_open(u, kUdpLinkEndpoint, address_text.c_str(), port, 1);
    u.unit_serial_filter = 0;
  }
  if (u.unit_serial_filter != 0) return kDiscoverFound;
  int other_keys = 0;
  for (int zero_rounds = 0;;) {
    const Round round = discovery_round(app, address_text);
    if (round == Round::Found) return kDiscoverFound;
    if (round == Round::ZeroSerial && ++zero_rounds < kZeroSerialRounds) continue;
    zero_rounds = 0;
    if (app.settings.aux_address_number > 0) {
      console_print(app.con, " - No Unit found on UDP, trying Alternate IP..");
      pause_ms(app.con, kAlternatePauseMs);
      return kDiscoverOther;
    }
    console_print(app.con, " - No Unit found on UDP");
    const int choice = operator_choice(app, other_keys);
    if (choice != kKeepSearching) return choice;
  }
}

int switch_aux_address(App& app, int contact_result, int previous) {
  Settings& s = app.settings;
  if (previous == 0) {
    if (s.aux_address_number == 0) return 0;
    if (contact_result == kDiscoverFound) order_address(app, s.aux_address_number);
    config_apply_aux_address(app.config, s);
  } else {
    if (s.aux_address_number != 0) return 0;
    order_address(app, 0);
    s.unit_address_text = kDefaultUnitAddress;
    s.udp_port = kDefaultUnitUdpPort;
  }
  return udp_discover(app, kDiscoverReopen, s.unit_address_text, s.udp_port);
}

void change_unit_baud(App& app) {
  console_print(app.con, "\nchange baud rate: n * 115200");
  const long n = prompt_int(app.con, "\nbaud bytt(1,2,4,8): ", 0, kBaudOrderMax, kBaudOrderDefault);
  if (app.con.prompt.escape_flag) return;
  CommandFrame order =
      command_frame({kCmdService, kServiceGuard, kSvcBaud, static_cast<uint8_t>(n), 0});
  send_frame(*app.link, order);
}

void restart_unit(App& app, int mode) {
  UnitLink& link = *app.link;
  if (app.contact.imu_unit) {
    CommandFrame order = command_frame({kCmdRestart, kRestartGuard, static_cast<uint8_t>(mode)});
    send_frame(link, order);
  } else {
    char sentence[24];
    std::snprintf(sentence, sizeof sentence, kRawRestartFormat, mode);
    send_text(link, sentence);
  }
  pause_ms(app.con, kRestartSettleMs);
  app.contact.restart_time_ms = app.clock->monotonic_ms();
  link_purge(link);
  console_print(app.con, "  ");
  int passes = kRestartPasses;
  for (int pass = 0; pass < passes; ++pass) {
    CommandFrame query = command_frame({kCmdIdentity});
    send_frame(link, query);
    console_print(app.con, " %2d\b\b\b", passes - pass);
    if (link_available(link) != 0 && query_status_item(*app.proto, kStatusWordItem) >= 0) break;
    pause_ms(app.con, kRestartPassMs);
    if (!key_poll(app.con)) continue;
    if (key_wait(app.con) != 'd') break;
    passes += kRestartExtension;
  }
  console_print(app.con, "   \b\b\b");
}

bool report_refused_rate(App& app) {
  const UnitLink& link = *app.link;
  if (link.refused_rate == 0) return false;
  char text[64];
  std::snprintf(text, sizeof text, "\n - COM%1d did not take %d baud", app.settings.com_port,
                link.refused_rate);
  error_line(app, text);
  return true;
}

int require_contact(App& app, int flags) {
  if (app.link_state != kLinkNoContact || !(flags & kRefuseWithoutContact)) return 1;
  error_line(app, " - connection with MRU not established ");
  return 0;
}

}  // namespace vorn
