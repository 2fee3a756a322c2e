// The test menu's short exchanges with the unit: debug level, gyro power,
// auxiliary command, relays, memory dump, task and stack information, the
// binary-command switch, the north-seeking sentences, sentence 28,22 and the
// network check log; with the helpers every service command shares.
//
// Kept true: text from the unit is printed as data, never as a format, and
// is read only within the answer frame; every loop ends on a key or a bound.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "console/file_helpers.h"
#include "console/keycodes.h"
#include "console/prompts.h"
#include "platform/process.h"
#include "protocol/answer_wait.h"
#include "protocol/catalogue.h"
#include "service/service_commands.h"
#include "session/paths.h"
#include "session/unit_files.h"

namespace vorn {

namespace {

// These are the lower and upper bounds handed to prompt_int by the commands below.
constexpr int kDebugLevelMax = 65535;
constexpr int kRlgPowerMax = 7;
constexpr int kRlgPowerDefault = 7;
constexpr int kRlgPauseMs = 999;
constexpr int kAuxCommandMax = 10;
constexpr int kAuxPauseMs = 100;
constexpr int kRelayHandleMin = -1;
constexpr int kRelayHandleMax = 6;
constexpr int kRelayBitsMax = 15;

constexpr int kDumpWords = 16;
constexpr int kDumpWaitS = 2;
constexpr int kDumpTextMax = 80;
constexpr int kDumpPromptRow = 3;
constexpr int kDumpListRow = 5;
// Clears the two low address bits to make it a word address, so 0x1003 becomes 0x1000.
constexpr uint32_t kWordAlign = ~uint32_t{3};

constexpr int kInfoCountRow = 3;
constexpr int kInfoTextRow = 5;
constexpr int kInfoPauseMs = 500;
// The unit's text begins at payload byte 2.
constexpr int kInfoTextFirst = 2;  // payload byte where the unit's text begins

constexpr int kSentencePauseMs = 999;
// North seek tries up to four receives, each with a poll limit of 100 unless a limit other than
// the default is already set.
constexpr int kNorthSeekReads = 4;
constexpr int kNorthSeekPollLimit = 100;

constexpr int kNetItem = 12;
constexpr int kNetPollLimit = 5;
constexpr int kNetStepMs = 100;
// Once the counter reads above 90, the expected count is reset to it.
constexpr int64_t kNetResyncAbove = 90;
constexpr const char* kNetLogName = "netcheck.txt";

// Prints every byte that came back meanwhile, as data.
void echo_received(UnitSession& s) {
  console_print(s.con, " -> ");
  // At most one frame's worth of bytes is read. Each byte goes out through putc, so its value is
  // never taken as a format.
  for (int n = 0; n < kRxFrameSize && link_available(*s.link) != 0; ++n)
    console_putc(s.con, link_read_byte(*s.link));
}

// The answer's text from payload byte kInfoTextFirst up to its zero, never
// past the frame's length.
std::string answer_text(const RxFrame& answer) {
  std::string text;
  // answer[1] bounds the loop, and the loop reads payload bytes 2..length-1. A length of 2 or less
  // gives an empty string.
  const int length = answer[1];
  for (int i = kInfoTextFirst; i < length; ++i) {
    const uint8_t c = payload_byte(answer, i);
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

// The unit is silenced first. The query then repeats with a 1 s wait until a key is pressed. A
// failed exchange (result not 2) shows nothing and counts nothing, and the query is sent again at
// once. Each answer shows its count on row 3, its text on row 5, then pauses 500 ms.
void info_loop(UnitSession& s, const char* title, uint8_t sub) {
  console_print(s.con, "%s", title);
  silence_unit(s);
  RxFrame answer{};
  for (int count = 0; key_poll(s.con) == 0;) {
    CommandFrame f = command_frame({cat::kCmdHardware, sub, 0, 0, 0});
    if (exchange_frame(*s.proto, f, 1, answer) != 2) continue;
    console_print_at(s.con, 1, kInfoCountRow, "%d", count);
    console_goto(s.con, 1, kInfoTextRow);
    console_clear_line(s.con);
    console_puts_plain(s.con, answer_text(answer).c_str());
    pause_ms(s.con, kInfoPauseMs);
    ++count;
  }
  // Consumes the key that ended the loop.
  key_wait(s.con);
}

// Only leading and trailing spaces are allowed around the hex digits, so " 1a2b " gives 0x1A2B.
// Both "12g" and an empty entry are rejected, leaving value untouched.
bool read_hex(const std::string& text, uint32_t& value) {
  const char* start = text.c_str();
  while (*start == ' ') ++start;
  char* end = nullptr;
  const unsigned long v = std::strtoul(start, &end, 16);
  if (end == start) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// Unit output is turned off, then after the pause the leftover streamed bytes are purged so they
// cannot mix into the next answer.
void silence_unit(UnitSession& s) {
  set_unit_output(*s.proto, 0);
  pause_ms(s.con, kSilencePauseMs);
  link_purge(*s.link);
}

bool link_is_udp(const UnitSession& s) { return s.link->udp_mode != 0; }

std::string site_script_path(const std::string& name) {
  return (std::filesystem::path(share_dir()) / "tools" / "vorn" / name).string();
}

// While the program runs, the callback keeps calling pause_ms on the console. The run result is
// returned unchanged. The timeout message shows whole minutes only (integer division by 60000).
int run_site_script(UnitSession& s, const std::string& name, const std::vector<std::string>& args) {
  const std::string path = site_script_path(name);
  const int result =
      run_program(path, args, kSiteScriptLimitMs, [&s] { pause_ms(s.con, 0); });
  if (result == kRunNotStarted) {
    console_print(s.con, "\n - cannot run ");
    console_puts_plain(s.con, path.c_str());
  } else if (result == kRunTimedOut) {
    console_print(s.con, "\n - stopped after %d minutes", kSiteScriptLimitMs / 60000);
  }
  return result;
}

void cmd_debug_level(UnitSession& s) {
  const long level = prompt_int(s.con, "\nSet Debug level  ):", 0, kDebugLevelMax,
                                s.service.debug_level);
  if (s.con.prompt.escape_flag) return;
  // The level is stored before sending, so the next prompt offers it as the default; an Esc keeps
  // the old one.
  s.service.debug_level = static_cast<int>(level);
  char text[32];
  std::snprintf(text, sizeof text, cat::kFmtDebugLevel, s.service.debug_level);
  send_sentence(*s.proto, text);
}

void cmd_rlg_power(UnitSession& s) {
  console_clear(s.con);
  // Unlike the debug level, the default is always 7 and is not remembered.
  const long bits = prompt_int(s.con, "\nRLG power (bit)  ):", 0, kRlgPowerMax, kRlgPowerDefault);
  if (s.con.prompt.escape_flag) return;
  char text[32];
  std::snprintf(text, sizeof text, cat::kFmtRlgPower, bits);
  send_sentence(*s.proto, text);
  console_print(s.con, "\nsent :)\n");
  pause_ms(s.con, kRlgPauseMs);
}

void cmd_aux_command(UnitSession& s) {
  console_clear(s.con);
  const long command = prompt_int(s.con, "\nAux command  ):", 0, kAuxCommandMax, 0);
  if (s.con.prompt.escape_flag) return;
  char text[32];
  std::snprintf(text, sizeof text, cat::kFmtAuxCommand, command);
  send_sentence(*s.proto, text);
  console_print(s.con, "\nsent :)\n");
  pause_ms(s.con, kAuxPauseMs);
}

void cmd_relays(UnitSession& s) {
  console_print(s.con, "\nSend Relay Handle (0..6) and Relay control (0..15) for ZE6\n");
  console_print(s.con,
                "\nSet Relay handle to 6, relays control bits 0..3 , bit3 = analog, bit2 = rl2, "
                "bit1 = rl1, rl0 = heartbeat rl1\n");
  // Handle and bits are kept in the service state and offered again as defaults. Each round sends
  // one sentence, and any key other than Esc or '.' asks again.
  for (;;) {
    ServiceState& st = s.service;
    st.relay_handle = static_cast<int>(
        prompt_int(s.con, "\nHandle:", kRelayHandleMin, kRelayHandleMax, st.relay_handle));
    if (s.con.prompt.escape_flag) return;
    st.relay_bits =
        static_cast<int>(prompt_int(s.con, "\nRelay :", 0, kRelayBitsMax, st.relay_bits));
    if (s.con.prompt.escape_flag) return;
    char text[32];
    std::snprintf(text, sizeof text, cat::kFmtRelays, st.relay_handle, st.relay_bits);
    send_sentence(*s.proto, text);
    console_print(s.con, "\n -eh ?");
    const int key = key_wait(s.con);
    if (key == key::kEscape || key == '.') return;
  }
}

void cmd_memory_dump(UnitSession& s) {
  console_clear(s.con);
  console_print(s.con, "Read Memory from MRU ");
  silence_unit(s);
  // The words survive between addresses. A round with no answer prints the earlier values (zeros
  // at first) against the new addresses.
  uint32_t words[kDumpWords] = {};
  for (;;) {
    console_goto(s.con, 1, kDumpPromptRow);
    std::string text;
    prompt_string(s.con, "\nadress (hex) : ", s.service.dump_address, text, kDumpTextMax);
    if (s.con.prompt.escape_flag) return;
    // The entered text is stored even when it fails to parse, so the next prompt offers it again.
    s.service.dump_address = text;
    uint32_t address = 0;
    if (!read_hex(text, address)) {
      console_print(s.con, "\nbad adress  ");
      continue;
    }
    address &= kWordAlign;
    CommandFrame f = command_frame({cat::kCmdHardware, cat::kHwMemoryWord,
                                    static_cast<uint8_t>(address >> 24),
                                    static_cast<uint8_t>(address >> 16),
                                    static_cast<uint8_t>(address >> 8),
                                    static_cast<uint8_t>(address), 0});
    RxFrame answer{};
    if (exchange_frame(*s.proto, f, kDumpWaitS, answer) == 2) {
      // Sixteen big-endian words are read from payload bytes 2..65.
      for (int k = 0; k < kDumpWords; ++k) words[k] = payload_be32(answer, 2 + 4 * k);
    } else {
      console_print(s.con, "\n ..no answer from MRU...");
    }
    console_goto(s.con, 1, kDumpListRow);
    for (int k = 0; k < kDumpWords; ++k)
      console_print(s.con, "\n %08x : %08x ", address + 4 * k, words[k]);
  }
}

void cmd_task_info(UnitSession& s) { info_loop(s, "Task info from MRU ", cat::kHwTaskInfo); }
void cmd_stack_info(UnitSession& s) { info_loop(s, "Stack info from MRU ", cat::kHwStackInfo); }

void cmd_binary_enable(UnitSession& s) {
  // The default answer is 0, and anything other than 1 sends the disable text.
  const int enable = prompt_yes_no(s.con, "\n - enable binary commands ?", 0);
  if (s.con.prompt.escape_flag) return;
  if (enable == 1) {
    console_print(s.con, "\n - enable binary commands to MRU...");
    send_text(*s.link, cat::kRawBinaryOn);
    return;
  }
  console_print(s.con, "\n - disable binary commands to MRU...");
  send_text(*s.link, cat::kRawBinaryOff);
}

void cmd_north_seek(UnitSession& s) {
  silence_unit(s);
  char seek[96], latitude[64];
  std::snprintf(seek, sizeof seek, cat::kFmtNorthSeekSet, 3, 1.0, 5.0, 0.0);
  std::snprintf(latitude, sizeof latitude, cat::kFmtLatitudeSet, 1.115);
  const char* const sentences[] = {seek,
                                   latitude,
                                   cat::kTextNorthSeekRead,
                                   cat::kTextLatitudeRead,
                                   cat::kTextNorthSeekStep2,
                                   cat::kTextNorthSeekStep3};
  // Each of the six sentences is followed by a 999 ms pause and an echo of whatever came back.
  for (const char* text : sentences) {
    send_sentence(*s.proto, text);
    pause_ms(s.con, kSentencePauseMs);
    echo_received(s);
  }
  for (int read = 0; read < kNorthSeekReads; ++read) {
    // A caller's own limit is kept, and only the default is lowered to 100. The scoped object
    // lives for one pass of the loop.
    const int limit = s.rx.poll_limit == kPollLimitDefault ? kNorthSeekPollLimit : s.rx.poll_limit;
    ScopedPollLimit lowered(s.rx, limit);
    RxFrame frame{};
    const int result = rx_receive(s.rx, *s.link, frame);
    // The reads stop early at a binary frame or a timeout.
    if (result == kRxBinary || result == kRxTimeout) return;
  }
}

void cmd_sentence_28_22(UnitSession& s) {
  silence_unit(s);
  send_sentence(*s.proto, cat::kTextTest22);
  pause_ms(s.con, kSentencePauseMs);
  echo_received(s);
}

// The first query fixes the starting count. Every 100 ms the expected count rises by one, and each
// reading below it is printed and logged with the time, e.g. "…: 40 41" when 40 arrives where 41
// was due.
void cmd_net_check(UnitSession& s) {
  AppendLog log;
  if (log.open(kNetLogName, AppendLog::Start::Emptied, s.clock->monotonic_ms())) {
    // Kind warning: a message without a kind is drawn in verbose mode only.
    s.panel.message = "logging to file netcheck.txt";
    s.panel.message_kind = kPanelMessageWarning;
    if (s.panel_update) s.panel_update(s, kPanelMessageLine);
    log.add_text(now_text(s) + ": started\n");
    log.flush();
  }
  int64_t expected = query_status_item(*s.proto, kNetItem);
  ScopedPollLimit limit(s.rx, kNetPollLimit);
  for (;;) {
    // Only '.' ends the check; any other key is read and ignored.
    if (key_poll(s.con) != 0 && key_wait(s.con) == '.') break;
    pause_ms(s.con, kNetStepMs);
    ++expected;
    const int64_t value = query_status_item(*s.proto, kNetItem);
    if (value < expected) {
      char line[128];
      std::snprintf(line, sizeof line, "%s: %d %d\n", now_text(s).c_str(),
                    static_cast<int>(value), static_cast<int>(expected));
      console_puts_plain(s.con, line);
      log.add_text(line);
    }
    // The tick writes out lines that have been gathered long enough.
    log.tick(s.clock->monotonic_ms());
    if (value > kNetResyncAbove) expected = value;
  }
  log.close();
}

}  // namespace vorn
