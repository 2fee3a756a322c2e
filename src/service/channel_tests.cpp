// The channel and output tests: the communication test and its live check of
// every channel's status, the analogue output self-test and sequence, and
// the junction box DAC set-up.
//
// Kept true: every test first silences the unit's data output and purges
// the link, so no telegram stands between a request and its answer;
// comm_result is 1 only after a run that reached its verdict with
// nothing failed, and 0 after any run that did not pass (a run that stopped
// early never leaves an older verdict standing); text from the unit is shown
// as data, never as a format; every wait for the unit has its limit.
#include "service/channel_tests.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/prompts.h"
#include "protocol/answer_wait.h"
#include "protocol/catalogue.h"
#include "service/service_commands.h"

namespace vorn {

namespace {

using namespace cat;

constexpr int kAnswerWaitS = 2;           // the unit answers a report at once
constexpr int kSequenceWaitS = 20;        // the sequence runs four 3 s steps before its answer
constexpr int kCountingPauseMs = 1000;    // the channels count this long
constexpr int kVerdictPauseMs = 2000;     // the verdict stays this long before the menu
constexpr int kCheckPauseMs = 100;        // between two channel status requests
constexpr int kDacAnswerPauseMs = 100;    // before the junction box's answer is read
constexpr int kResultRow = 3;
constexpr int kShownPorts = 4;            // COM1..COM4 are shown and judged

// Offsets in a data answer, counting the kind byte as 0.
constexpr int kPortBytesAt = 5;
constexpr int kXinAt = 13, kEinAt = 17, kAlrtAt = 21, kDp2At = 29;
constexpr int kStatusWordsAt = 4;
constexpr int kDacWordsAt = 5;

// Units of the OrvaMRU line (type codes 33..36 and 38) have no ein and dp2 inputs.
bool orva_line(int type_code) { return (type_code >= 33 && type_code <= 36) || type_code == 38; }

// The colour codes of a judged item: highlight for good, error for bad.
constexpr const char* kGood = "^1";
constexpr const char* kBad = "^5";

uint32_t be32_at(const RxFrame& f, int at) {
  return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | f[at + 3];
}

// The service command 39 with the guard and a letter.
CommandFrame service_frame(uint8_t letter) {
  return command_frame({kCmdService, kServiceGuard, letter, 0, 0});
}

// Sends a service letter; true when a data answer came back in answer.
bool service_report(UnitSession& s, uint8_t letter, RxFrame& answer) {
  CommandFrame f = service_frame(letter);
  return exchange_frame(*s.proto, f, kAnswerWaitS, answer) == 2 && answer[0] == kKindData;
}

// Colour codes last for one print: the code and the item go out together.
void show_counter(Console& con, const char* label, int32_t value) {
  console_print(con, "%s  %s:%d", value <= 0 ? kBad : kGood, label, value);
}

// Bytes of a received frame shown as text: up to its first zero, never past
// the frame, with control bytes blanked.
void show_reply(Console& con, const RxFrame& frame) {
  const char* text = reinterpret_cast<const char*>(frame.data());
  console_print(con, "\nrecv : ");
  console_puts_data(con, std::string_view(text, strnlen(text, frame.size())));
  console_print(con, "\n");
}

// One judged self-test step: its label and whether the comparator bit must be set.
struct DacStep {
  std::string label;
  bool set;
};

std::vector<DacStep> dac_steps() {
  std::vector<DacStep> steps = {{"\nAll channels   2.0 ", true}, {"\nAll channels   3.0 ", false}};
  char text[64];
  for (int ch = 0; ch < 4; ++ch) {
    std::snprintf(text, sizeof text, "\nAll 2.5,  ch%d  4.0 ", ch);
    steps.push_back({text, false});
    std::snprintf(text, sizeof text, "    All 2.5,  ch%d  2.0 ", ch);
    steps.push_back({text, true});
    std::snprintf(text, sizeof text, "    All 5.0,  ch%d -6.0 ", ch);
    steps.push_back({text, true});
  }
  steps.push_back({"\n6.5  6.5  6.5 -9.0 ", false});
  steps.push_back({"\n6.0  6.0  6.0 -9.0 ", true});
  steps.push_back({"\n1.0  1.0  7.5  1.0 ", false});
  steps.push_back({"\n0.0  9.9  0.0  0.0 ", true});
  steps.push_back({"\n9.9  0.2  0.2  0.2 ", false});
  return steps;
}

constexpr uint16_t kInitialStateBits = 0xA300;  // all must be set in word 0
constexpr uint16_t kComparatorBit = 0x400;

void show_verdict(Console& con, bool ok) { console_print(con, ok ? "^1ok^0" : "^5  ^0"); }

// The channel status page: six blocks of eight status bits.
struct StatusBlock {
  int word;
  int col, row;
  int com;  // 0: the UDP block
};
constexpr StatusBlock kStatusBlocks[] = {
    {0, 1, 4, 1}, {1, 21, 4, 2}, {2, 41, 4, 3}, {3, 61, 4, 4}, {4, 1, 14, 5}, {7, 21, 14, 0},
};
constexpr const char* kStatusLabels[] = {"receiving",      "error",          "bad lenght",
                                         "bad binary check", "bad NMEA char", "bad NMEA length",
                                         "bad NMEA check", "bad command"};
constexpr int kStatusBits = 8;

void draw_status_block(Console& con, const StatusBlock& b, uint16_t word) {
  if (b.com > 0) {
    console_print_at(con, b.col, b.row, " COM%d", b.com);
  } else {
    console_print_at(con, b.col, b.row, " UDP");
  }
  for (int bit = 0; bit < kStatusBits; ++bit) {
    const int on = (word >> bit) & 1;
    console_print_at(con, b.col, b.row + 1 + bit, " %d %s", on,
                     on ? kStatusLabels[bit] : "                ");
  }
}

}  // namespace

CounterReport counter_report(const RxFrame& answer) {
  CounterReport r;
  for (int i = 0; i < kChannelBytes; ++i) r.ports[i] = answer[kPortBytesAt + i];
  r.xin = be32_at(answer, kXinAt);
  r.ein = be32_at(answer, kEinAt);
  r.alrt = be32_at(answer, kAlrtAt);
  r.dp2 = be32_at(answer, kDp2At);
  return r;
}

int32_t counter_difference(uint32_t now, uint32_t start) {
  return static_cast<int32_t>(now - start);
}

bool is_channel_status(int result, const RxFrame& answer) {
  return result == kRxBinary && answer[0] == kKindData && answer[2] == kCmdRead &&
         answer[3] == kReadChannelCounters;
}

uint16_t channel_status_word(const RxFrame& answer, int i) {
  const int at = kStatusWordsAt + 2 * i;
  return static_cast<uint16_t>(answer[at] << 8 | answer[at + 1]);
}

uint16_t dac_test_word(const RxFrame& answer, int i) {
  const int at = kDacWordsAt + 2 * i;
  return static_cast<uint16_t>(answer[at] << 8 | answer[at + 1]);
}

uint32_t dac_test_failures(const std::array<uint16_t, kDacTestWords>& words) {
  uint32_t failed = (words[0] & kInitialStateBits) == kInitialStateBits ? 0 : 1;
  const std::vector<DacStep> steps = dac_steps();
  for (size_t i = 0; i < steps.size(); ++i) {
    const bool set = (words[i + 1] & kComparatorBit) != 0;
    if (set != steps[i].set) failed |= 1u << (i + 1);
  }
  return failed;
}

int comm_test(UnitSession& s) {
  Console& con = s.con;
  silence_unit(s);
  s.info.comm_result = 0;  // until the verdict says otherwise
  console_clear(con);
  console_print(con, "Test of MRU communication channels ");
  RxFrame answer{};
  CounterReport start;
  if (service_report(s, kSvcCountReport, answer)) start = counter_report(answer);
  CommandFrame count = service_frame(kSvcCountStart);
  if (exchange_frame(*s.proto, count, kAnswerWaitS, answer) != 0) return -1;
  pause_ms(*s.link, kCountingPauseMs);
  if (!service_report(s, kSvcCountReport, answer)) return -1;
  const CounterReport now = counter_report(answer);
  int32_t xin = counter_difference(now.xin, start.xin);
  int32_t ein = counter_difference(now.ein, start.ein);
  const int32_t alrt = counter_difference(now.alrt, start.alrt);
  int32_t dp2 = counter_difference(now.dp2, start.dp2);
  if (orva_line(s.info.type_code)) ein = dp2 = 1;

  int failed = 0;
  console_goto(con, 1, kResultRow);
  for (int port = 0; port < kShownPorts; ++port) {
    console_print(con, "%sCOM%d:%d ", now.ports[port] == 0 ? kBad : kGood, port + 1, now.ports[port]);
    if (now.ports[port] == 0) ++failed;
  }
  show_counter(con, "xin", xin);
  show_counter(con, "ein", ein);
  show_counter(con, "alrt", alrt);
  show_counter(con, "dp2", dp2);
  for (int32_t v : {xin, ein, alrt, dp2})
    if (v == 0) ++failed;
  s.info.comm_result = failed == 0 ? 1 : 0;
  pause_ms(*s.link, kVerdictPauseMs);
  return failed;
}

int comm_check(UnitSession& s) {
  Console& con = s.con;
  silence_unit(s);
  console_clear(con);
  console_print(con, "Check of MRU communication channels ");
  const AnswerTest status = [](int result, const RxFrame& item) {
    return is_channel_status(result, item);
  };
  while (!key_poll(con)) {
    CommandFrame f = command_frame({kCmdRead, kReadChannelCounters, 0, 0, 0});
    RxFrame answer{};
    if (exchange_answer(*s.proto, f, kAnswerWaitS, status, answer) == 2) {
      for (const StatusBlock& b : kStatusBlocks)
        draw_status_block(con, b, channel_status_word(answer, b.word));
    }
    pause_ms(*s.link, kCheckPauseMs);
  }
  key_wait(con);
  return 0;
}

int dac_channel_test(UnitSession& s) {
  Console& con = s.con;
  silence_unit(s);
  console_clear(con);
  console_print(con, "Test of MRU DACs channels ");
  RxFrame answer{};
  std::array<uint16_t, kDacTestWords> words{};
  if (service_report(s, kSvcAnalogSelfTest, answer)) {
    for (int i = 0; i < kDacTestWords; ++i) words[i] = dac_test_word(answer, i);
  } else {
    console_print(con, "\n ..no answer from MRU...");
  }
  console_goto(con, 1, kResultRow);
  for (uint16_t w : words) console_print(con, "%02x ", w >> 8);

  const uint32_t failed = dac_test_failures(words);
  console_print(con, "\nInitial state %04x ", words[0]);
  show_verdict(con, (failed & 1) == 0);
  const std::vector<DacStep> steps = dac_steps();
  for (size_t i = 0; i < steps.size(); ++i) {
    console_puts_plain(con, steps[i].label.c_str());
    show_verdict(con, (failed & (1u << (i + 1))) == 0);
  }
  const int errors = std::popcount(failed);
  console_print(con, "\n %d errors found", errors);
  if (key_wait(con) == 't') {
    CommandFrame f = service_frame(kSvcAnalogSequence);
    if (exchange_frame(*s.proto, f, kAnswerWaitS, answer) < 0)
      console_print(con, "\n ..no answer from MRU...");
  }
  return errors;
}

int dac_output_sequence(UnitSession& s) {
  Console& con = s.con;
  silence_unit(s);
  console_print(con, "\nSet all analog outputs for 3 seconds to 0.0 Volt , then 6.0 , then -6.0");
  console_print(con,
                "\nThen ch_1 is  1.0 V, ch_1 is  2.0 V, ch_3 is  3.0 V and ch_4 is  4.0 V for 3 "
                "seconds");
  console_print(con,
                "\nThen ch_1 is -1.0 V, ch_1 is -2.0 V, ch_3 is -3.0 V and ch_4 is -4.0 V for 3 "
                "seconds");
  console_print(con, "\nThen all channels are 0.0 V for 3 seconds, before normal operation continues\n\n");
  CommandFrame f = service_frame(kSvcAnalogSequence);
  RxFrame answer{};
  if (exchange_frame(*s.proto, f, kSequenceWaitS, answer) < 0)
    console_print(con, "\n ..no answer from MRU...");
  return 0;
}

int set_jb_dacs(UnitSession& s) {
  Console& con = s.con;
  silence_unit(s);
  constexpr float kDacMin = -10.0f, kDacMax = 10.0f;
  console_print(con, "\nAnalog channels must be set to 446 .. 449, gain 1.0 offs 0.0\n");
  std::array<float, kJbDacCount> values = s.service.jb_dacs;
  char prompt[32];
  for (int i = 0; i < kJbDacCount; ++i) {
    std::snprintf(prompt, sizeof prompt, "\nDAC%d value  ):", i);
    values[i] = prompt_float(con, prompt, kDacMin, kDacMax, values[i]);
    if (con.prompt.escape_flag) return 0;
  }
  s.service.jb_dacs = values;
  char text[96];
  std::snprintf(text, sizeof text, kFmtAnalogOutputs, values[0], values[1], values[2], values[3]);
  send_sentence(*s.proto, text);
  console_print(con, "\nsent : %s\n", text);
  pause_ms(*s.link, kDacAnswerPauseMs);
  RxFrame frame{};
  if (rx_receive(s.rx, *s.link, frame) < 0) frame.fill(0);
  show_reply(con, frame);
  return 0;
}

}  // namespace vorn
