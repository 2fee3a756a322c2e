// The unit's side of the service tests and the remote module persona (see
// service_persona.h): SimUnit's handlers of the counting orders "d" and "e",
// the self-test orders "i" and "j", the channel status and PPS reads, and
// the module's reports and its reactions to sentence 29.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "protocol/catalogue.h"
#include "protocol/exchange.h"
#include "sim_unit.h"

namespace vorn::sim {

namespace {

using namespace cat;

// Counts per second of xin, ein, alrt and dp2 once the counting runs.
constexpr std::array<int64_t, kSimCounters> kCounterRates = {480, 120, 10, 60};
// Same order as kCounterRates and the words of channel_counters; name_index looks names up here
// for the lose_channel and counter_back faults, so index i names the same counter everywhere.
constexpr const char* kCounterNames[kSimCounters] = {"xin", "ein", "alrt", "dp2"};
constexpr const char* kChannelNames[] = {"com1", "com2", "com3", "com4"};
// read_channel_status sends this word in place of the lost channel's configured status word.
constexpr uint16_t kLostChannelBits = 0x02 | 0x08;  // "error", "bad binary check"
constexpr uint16_t kInitialState = 0xA3C5;          // all of 0xA300 set
// Each self-test word is one of these patterns ORed with the step number; the dac_step fault XORs
// kComparatorBit. For example, step 1 sets, giving 0x0C01, and with dac_step 1 it turns into
// 0x0801, which is the clear pattern.
constexpr uint16_t kComparatorSet = 0x0C00, kComparatorClear = 0x0800;
constexpr uint16_t kComparatorBit = 0x0400;
// Whether each self-test step leaves the comparator set, in the unit's order.
constexpr bool kStepSets[kDacSteps] = {true,  false, false, true,  true,  false, true,
                                       true,  false, true,  true,  false, true,  true,
                                       false, true,  false, true,  false};
// A snooze of value seconds keeps the module asleep for value*1000 plus this; for example, 30
// gives 150000 ms without reports.
constexpr int kSnoozeStartupMs = 120000;  // the module's start after a snooze
constexpr int kModuleSnoozeMode = 2;
// Order 7 accepts only these two values; any other interval is ignored.
constexpr int kIntervalFast = 100, kIntervalSlow = 1000;
// When more reports than this fell due, module_tick drops the rest and restarts the schedule from
// now.
constexpr int kModuleCatchUpMax = 100;  // reports one late tick sends at most

// Sentence 29's orders: the first field.
constexpr long kOrderState = 3, kOrderMode = 5, kOrderInterval = 7, kOrderMru = 8;
// Orders not listed here reach the default case of module_command, which logs them and changes
// nothing.
constexpr long kOrderLoadCells = 9, kOrderNav = 10, kOrderTempLimit = 12, kOrderSnooze = 15;
constexpr long kOrderCalibrate = 42;
constexpr long kStateActive = 41, kStateSleep = 3, kStateCharge = 12, kStateForceCharge = 18;
constexpr long kDebugOn = 66, kDebugOff = 67, kTestModeLast = 3;

// Bit i of the module flags is named by entry i; module_flags_text joins the names of set bits
// with '_'. For example, flags 0x09 give "LED_MRU".
constexpr const char* kFlagNames[] = {"LED", "MBR", "ETH", "MRU", "SPT", "LOC", "CHG", "HEA"};

// Most significant byte first, as are all multi-byte fields of these payloads.
void put_be32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}
void put_be16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

// Exact match only; -1 when the word is none of the first count names, which also covers an empty
// word.
int name_index(const std::string& word, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (word == names[i]) return i;
  return -1;
}

// Base 0, so "0x10" reads as 16 and "010" as 8. "08" fails because the parse stops at '8'. An
// empty word, trailing characters or a value outside lo..hi leave out untouched and answer false.
bool read_number(const std::string& word, int64_t lo, int64_t hi, int64_t& out) {
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 0);
  if (word.empty() || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

// No set bit gives "-", so the report field is never empty.
std::string module_flags_text(uint8_t flags) {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    if ((flags & (1u << i)) == 0) continue;
    if (!text.empty()) text += '_';
    text += kFlagNames[i];
  }
  return text.empty() ? "-" : text;
}

// Answers nullopt when w[0] is not one of these keywords, so the caller can try others; "" on
// success; otherwise the message.
std::optional<std::string> read_service_keyword(const std::vector<std::string>& w,
                                                ChannelSim& channels, ModulePersona& module) {
  int64_t v[kSimCounters] = {};
  if (w[0] == "channel_counters") {
    if (w.size() != 1 + kSimCounters) return "channel_counters takes xin ein alrt dp2";
    // Every word is checked before any counter is stored, so one bad word leaves all counters as
    // they were.
    for (int i = 0; i < kSimCounters; ++i)
      if (!read_number(w[1 + i], 0, UINT32_MAX, v[i])) return "not a counter: " + w[1 + i];
    for (int i = 0; i < kSimCounters; ++i) channels.counters[i] = static_cast<uint32_t>(v[i]);
    return "";
  }
  if (w[0] == "pps") {
    // The duty value is signed and the status word unsigned; both must parse or neither is stored.
    if (w.size() != 3 || !read_number(w[1], INT32_MIN, INT32_MAX, v[0]) ||
        !read_number(w[2], 0, UINT32_MAX, v[1]))
      return "pps takes a duty value and a status word";
    channels.pps_duty = static_cast<int32_t>(v[0]);
    channels.pps_status = static_cast<uint32_t>(v[1]);
    return "";
  }
  if (w[0] == "module") {
    // The interval must be at least kModuleReportMinMs, and the operation mode may be 0 to
    // kTestModeLast.
    if (w.size() != 4 || !read_number(w[1], kModuleReportMinMs, 3600000, v[0]) ||
        !read_number(w[2], 0, 1, v[1]) || !read_number(w[3], 0, kTestModeLast, v[2]))
      return "module takes a report interval (ms), power 0|1 and an operation mode 0..3";
    module.report_ms = static_cast<int>(v[0]);
    module.power = static_cast<int>(v[1]);
    module.operation_mode = static_cast<int>(v[2]);
    return "";
  }
  return std::nullopt;
}

std::optional<std::string> apply_service_fault(const std::vector<std::string>& w,
                                               ServiceFaults& f) {
  // Anything other than exactly one argument gives an empty value, which every check below
  // refuses.
  const std::string value = w.size() == 2 ? w[1] : "";
  int64_t n = 0;
  if (w[0] == "lose_channel") {
    // A word is a channel name or a counter name, never both, so one of the two fields ends up -1.
    // A later lose_channel line replaces the earlier one.
    f.lost_channel = name_index(value, kChannelNames, 4);
    f.lost_counter = name_index(value, kCounterNames, kSimCounters);
    if (f.lost_channel < 0 && f.lost_counter < 0)
      return std::string("lose_channel takes com1..com4, xin, ein, alrt or dp2");
    return "";
  }
  if (w[0] == "counter_back") {
    f.backward_counter = name_index(value, kCounterNames, kSimCounters);
    return f.backward_counter < 0 ? "counter_back takes xin, ein, alrt or dp2" : "";
  }
  if (w[0] == "dac_step") {
    if (!read_number(value, 1, kDacSteps, n)) return std::string("dac_step takes a step 1..19");
    f.dac_step = static_cast<int>(n);
    return "";
  }
  if (w[0] == "module_silent_after") {
    if (!read_number(value, 0, 1000000, n)) return std::string("module_silent_after takes a count");
    f.module_silent_after = static_cast<int>(n);
    return "";
  }
  return std::nullopt;
}

// Counting --------------------------------------------------------------------

uint32_t SimUnit::counter_now(int i) const {
  const ServiceFaults& f = d_.faults.service;
  // Before the first "d" order, the counters stand still at their configured values.
  if (!service_.counting_since_ms) return d_.service_sim.counters[i];
  // A lost counter freezes at the value it had when counting started.
  if (f.lost_counter == i) return service_.counting_base[i];
  const int64_t rate = f.backward_counter == i ? -kCounterRates[i] : kCounterRates[i];
  // The result is truncated to whole counts. For example, xin at 480 per second after 2500 ms adds
  // 1200. When counting backward it subtracts 1200, and below zero the uint32_t conversion wraps
  // modulo 2^32.
  const int64_t counted = rate * (now() - *service_.counting_since_ms) / 1000;
  return service_.counting_base[i] + static_cast<uint32_t>(counted);
}

void SimUnit::svc_count_start(SimPort& port, const uint8_t* p, int) {
  // The current values become the new base, so a repeated "d" goes on from where the counters
  // stand instead of jumping back to the configured values.
  for (int i = 0; i < kSimCounters; ++i) service_.counting_base[i] = counter_now(i);
  service_.counting_since_ms = now();
  ack(port, p[0], 0);
}

// Offsets of the answer, counting its kind byte as 0: port bytes at 5,
// counters at 13 (xin), 17 (ein), 21 (alrt), a word the tool does not read, 29 (dp2).
void SimUnit::svc_count_report(SimPort& port, const uint8_t*, int) {
  Bytes payload{kCmdService, kSvcCountReport, 0};
  for (int i = 0; i < kSimChannels; ++i)
    payload.push_back(i == d_.faults.service.lost_channel ? 0 : d_.service_sim.ports[i]);
  for (int i = 0; i < 3; ++i) put_be32(payload, counter_now(i));
  // This word stands between alrt and dp2 and is always zero.
  put_be32(payload, 0);
  put_be32(payload, counter_now(3));
  answer(port, kKindData, payload);
}

void SimUnit::svc_analog_test(SimPort& port, const uint8_t*, int) {
  Bytes payload{kCmdService, kSvcAnalogSelfTest, 0};
  // The initial word comes first, then one word per step, 1 to kDacSteps.
  put_be16(payload, kInitialState);
  for (int step = 1; step <= kDacSteps; ++step) {
    uint16_t word = static_cast<uint16_t>((kStepSets[step - 1] ? kComparatorSet : kComparatorClear) | step);
    if (step == d_.faults.service.dac_step) word ^= kComparatorBit;
    put_be16(payload, word);
  }
  answer(port, kKindData, payload);
}

void SimUnit::svc_analog_sequence(SimPort& port, const uint8_t* p, int) {
  log("analogue output sequence");
  ack(port, p[0], 0);
}

void SimUnit::read_channel_status(SimPort& port) {
  Bytes payload{kCmdRead, kReadChannelCounters};
  for (int i = 0; i < kSimChannels; ++i) {
    uint16_t word = d_.service_sim.status[i];
    if (i == d_.faults.service.lost_channel) word = kLostChannelBits;
    put_be16(payload, word);
  }
  answer(port, kKindData, payload);
}

void SimUnit::read_pps(SimPort& port) {
  Bytes payload{kCmdRead, kReadPpsInfo};
  // The cast keeps the two's-complement bits of a negative duty value.
  put_be32(payload, static_cast<uint32_t>(d_.service_sim.pps_duty));
  put_be32(payload, d_.service_sim.pps_status);
  answer(port, kKindData, payload);
}

// The module persona ------------------------------------------------------------

bool SimUnit::module_on() const { return is_remote_module(d_) && d_.module.report_ms > 0; }

void SimUnit::module_start() {
  ModuleRun& m = service_.module;
  // Resets the whole run state, including flags, counters and sleep, and schedules the first
  // report one interval after now.
  m = ModuleRun{};
  m.interval_ms = d_.module.report_ms;
  m.operation_mode = d_.module.operation_mode;
  m.next_ms = now() + m.interval_ms;
}

// Fields are "order,value"; without a comma the value is 0. Text that starts with no digits reads
// as order 0 and falls to default.
void SimUnit::module_command(const char* fields) {
  if (!module_on()) return;
  ModuleRun& m = service_.module;
  char* end = nullptr;
  const long order = std::strtol(fields, &end, 10);
  const long value = *end == ',' ? std::strtol(end + 1, nullptr, 10) : 0;
  const auto set_flag = [&m](uint8_t flag, bool on) {
    m.flags = static_cast<uint8_t>(on ? m.flags | flag : m.flags & ~flag);
  };
  switch (order) {
    case kOrderState:
      if (value == kStateActive) {
        m.state = "SYSON";
        m.active = 1;
        set_flag(kFlagMbr | kFlagEth | kFlagMru | kFlagLed, true);
      } else if (value == kStateSleep) {
        m.state = "SLEEP1";
        m.active = 0;
        set_flag(kFlagMbr | kFlagEth | kFlagMru | kFlagSpt | kFlagLoc | kFlagLed, false);
      } else if (value == kStateCharge && d_.module.power == 1) {
        set_flag(kFlagChg, true);
      } else if (value == kStateForceCharge && m.active == 0) {
        set_flag(kFlagChg, true);
      }
      break;
    case kOrderMode:
      // Only modes 0 to 3 are stored; the debug values are logged without changing the mode.
      if (value >= 0 && value <= kTestModeLast) m.operation_mode = static_cast<int>(value);
      if (value == kDebugOn || value == kDebugOff)
        log(value == kDebugOn ? "module debug on" : "module debug off");
      break;
    case kOrderInterval:
      if (value == kIntervalFast || value == kIntervalSlow) m.interval_ms = static_cast<int>(value);
      break;
    case kOrderMru:
      set_flag(kFlagMru, value == 1);
      break;
    case kOrderLoadCells:
      set_flag(kFlagLoc, value == 1);
      break;
    case kOrderNav:
      set_flag(kFlagSpt, value == 1);
      break;
    case kOrderTempLimit:
      m.temp_limit_tenths = static_cast<int>(value);
      break;
    case kOrderSnooze:
      // The snooze works only in operation mode 2, and a negative duration is ignored.
      if (m.operation_mode != kModuleSnoozeMode || value < 0) break;
      m.state = "SLEEP1";
      m.active = 0;
      m.asleep_until_ms = now() + value * 1000 + kSnoozeStartupMs;
      break;
    case kOrderCalibrate:
      log("module ADC calibrated");
      break;
    default:
      log("module order " + std::to_string(order) + " is not simulated");
      return;
  }
  log(std::string("module order ") + fields);
}

void SimUnit::module_send(const std::string& body) {
  // The body goes through sentence_text and is sent to every port by broadcast.
  const std::string s = sentence_text(body.c_str());
  broadcast(Bytes(s.begin(), s.end()));
}

// Reports keep their own schedule: a late tick sends every report that fell
// due (a bounded number), as a module does that reports at its interval.
void SimUnit::module_tick() {
  if (!module_on()) return;
  ModuleRun& m = service_.module;
  // interval_ms is 0 only before the first start, so the first tick starts the run and the first
  // report waits a full interval.
  if (m.interval_ms == 0) module_start();
  // For example, with interval 100, next_ms 1000 and now 1350, reports go out for 1000, 1100, 1200
  // and 1300, and next_ms becomes 1400.
  for (int due = 0; due < kModuleCatchUpMax && now() >= m.next_ms; ++due) {
    m.next_ms += m.interval_ms;
    module_report();
  }
  // Reached only when the catch-up bound cut the loop short; the backlog is dropped.
  if (now() >= m.next_ms) m.next_ms = now() + m.interval_ms;
}

void SimUnit::module_report() {
  ModuleRun& m = service_.module;
  // While snoozing, nothing is sent and the run stays asleep. The first report after the wake time
  // returns to SYSON and active.
  if (now() < m.asleep_until_ms) return;
  if (m.asleep_until_ms != 0) {
    m.asleep_until_ms = 0;
    m.state = "SYSON";
    m.active = 1;
  }
  const int silent_after = d_.faults.service.module_silent_after;
  // module_silent_after counts the reports sent; for example, 2 lets two out and then silences the
  // module. A negative value disables the limit. Silenced ticks count nothing, so the report
  // counter and m.counter stay put.
  if (d_.faults.silent || (silent_after >= 0 && m.reports >= silent_after)) return;
  ++m.reports;
  const bool power = d_.module.power == 1;
  const bool cells = (m.flags & kFlagLoc) != 0;
  char text[200];
  // One report is three sentences, 31, 30 and 20. Apart from the state, counter, flags, mode and
  // power, the values are fixed.
  std::snprintf(text, sizeof text, "$PQDV,31,%s,%d,%s,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d,%d",
                m.state.c_str(), ++m.counter, module_flags_text(m.flags).c_str(), 12.6,
                power ? 14.2 : 0.0, 0.35, 21.5, 87.0, m.operation_mode, m.active, power ? 1 : 0);
  module_send(text);
  std::snprintf(text, sizeof text, "$PQDV,30,%.3f,%.3f,%.3f,%.3f", 1.0, cells ? 101.25 : 0.0,
                cells ? 99.875 : 0.0, cells ? 100.5 : 0.0);
  module_send(text);
  // Tenths are shown as degrees; for example, 455 prints as "45.5".
  std::snprintf(text, sizeof text, "$PQDV,20,templim %.1f report %d", m.temp_limit_tenths / 10.0,
                m.reports);
  module_send(text);
}

int64_t SimUnit::module_due_ms() const {
  // INT64_MAX when the module is off or not started, so it never makes the earliest due time.
  return module_on() && service_.module.interval_ms > 0 ? service_.module.next_ms : INT64_MAX;
}

}  // namespace vorn::sim
