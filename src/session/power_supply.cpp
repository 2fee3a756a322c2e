// The laboratory power supply on serial slot 1: the identification of the
// configured model and the voltage and current settings of both command sets.
//
// Kept true: the reply never grows beyond kSupplyReplyCap characters; every
// number written is formatted in the C locale; a write that does not leave
// whole answers -1.
#include "session/power_supply.h"

#include <cstring>

#include "console/number_text.h"

namespace vorn {

namespace {

constexpr int kSupplyBaudHundreds = 96;  // 9600 bit/s, as both models are set up
constexpr int kNoParity = 0;
constexpr int kDetectAttempts = 2;
constexpr int kReplyPolls = 100;  // polls of kReplyPollMs for the identification
constexpr int kReplyPollMs = 2;
constexpr int kRetryPauseMs = 500;
constexpr int kClearPauseMs = 200;  // the PL601 takes its clear before the question
constexpr int kTenmaStepMs = 100;   // the TENMA drops a command that follows too soon
constexpr int kTenmaOutputMs = 200;
// The longest identification kept: both models answer well within it; more
// bytes are read and dropped, so a chattering port cannot grow the reply.
constexpr size_t kSupplyReplyCap = 127;

constexpr const char* kPl601Clear = "*CLS?\n";
constexpr const char* kPl601Identify = "*IDN?\n";
constexpr const char* kPl601Name = "PL601";
constexpr const char* kPl601Remote = "NOLANOK 1\n";
constexpr const char* kPl601Output = "OP1 1\n";
constexpr const char* kTenmaIdentify = "*IDN?";
constexpr const char* kTenmaName = "TENMA";
constexpr const char* kTenmaOutput = "OUT1";

// 0 when the whole text left, -1 otherwise.
int write_text(ByteChannel& channel, const std::string& text) {
  const int length = static_cast<int>(text.size());
  const int written = channel.write(reinterpret_cast<const uint8_t*>(text.data()), length);
  return written == length ? 0 : -1;
}

// Collects what the supply sends during the reply window.
void collect_reply(UnitSession& session, std::string& reply) {
  ByteChannel& channel = *session.link->supply;
  for (int i = 0; i < kReplyPolls; ++i) {
    while (channel.available()) {
      const int byte = channel.read_byte();
      if (byte < 0) break;
      if (reply.size() < kSupplyReplyCap && byte != 0) reply += static_cast<char>(byte);
    }
    pause_ms(*session.link, kReplyPollMs);
  }
}

int detect_tenma(UnitSession& session, std::string& reply) {
  if (write_text(*session.link->supply, kTenmaIdentify) != 0) return kSupplyNone;
  collect_reply(session, reply);
  return reply.find(kTenmaName) != std::string::npos ? kSupplyTenma : kSupplyNone;
}

int detect_pl601(UnitSession& session, std::string& reply) {
  ByteChannel& channel = *session.link->supply;
  if (write_text(channel, kPl601Clear) != 0) return kSupplyNone;
  pause_ms(*session.link, kClearPauseMs);
  if (write_text(channel, kPl601Identify) != 0) return kSupplyNone;
  collect_reply(session, reply);
  if (reply.find(kPl601Name) == std::string::npos) return kSupplyNone;
  write_text(channel, kPl601Remote);
  return kSupplyPl601;
}

int set_pl601(UnitSession& session, double volts, double amperes) {
  const std::string line = "V1 " + fixed_text(volts, 6) + ";I1 " + fixed_text(amperes, 6) + "\n";
  ByteChannel& channel = *session.link->supply;
  if (write_text(channel, line) != 0) return -1;
  return write_text(channel, kPl601Output);
}

int set_tenma(UnitSession& session, double volts, double amperes) {
  ByteChannel& channel = *session.link->supply;
  if (write_text(channel, "VSET1:" + fixed_text(volts, 2, 4)) != 0) return -1;
  pause_ms(*session.link, kTenmaStepMs);
  if (write_text(channel, "ISET1:" + fixed_text(amperes, 3, 5)) != 0) return -1;
  pause_ms(*session.link, kTenmaStepMs);
  if (write_text(channel, kTenmaOutput) != 0) return -1;
  pause_ms(*session.link, kTenmaOutputMs);
  return 0;
}

}  // namespace

int detect_power_supply(UnitSession& session, std::string& reply) {
  ProductionState& p = session.production;
  p.supply_state = kSupplyNone;
  p.supply_reply.clear();
  reply.clear();
  if (p.options.supply_port <= 0) return kSupplyNone;
  if (!session.link->supply->open(kSupplyBaudHundreds, kNoParity, p.options.supply_port)) return -2;
  const bool tenma = p.options.supply_model == kModelTenma;
  for (int attempt = 0; attempt < kDetectAttempts && p.supply_state == kSupplyNone; ++attempt) {
    p.supply_state = tenma ? detect_tenma(session, reply) : detect_pl601(session, reply);
    if (p.supply_state == kSupplyNone) pause_ms(*session.link, kRetryPauseMs);
  }
  p.supply_reply = reply;
  return p.supply_state;
}

int set_power_supply(UnitSession& session, double volts, double amperes) {
  switch (session.production.supply_state) {
    case kSupplyPl601:
      return set_pl601(session, volts, amperes);
    case kSupplyTenma:
      return set_tenma(session, volts, amperes);
    default:
      return 0;
  }
}

}  // namespace vorn
