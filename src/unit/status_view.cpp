// The status view (see status_view.h): the reading pass, the status page
// and the three event lists.
#include "unit/status_view.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "config/config_exchange.h"
#include "console/file_helpers.h"
#include "console/keycodes.h"
#include "console/prompts.h"
#include "protocol/bytes.h"
#include "protocol/catalogue.h"
#include "protocol/exchange.h"
#include "session/unit_session.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

// Reads the unit's status through the command exchange and shows it page by page. status_read
// fills one StatusReading in a fixed order: the status items, then the event log blocks, then the
// hardware error vector and the saved words. A progress bar ticks along, and after any failed read
// the user is asked whether to continue. status_view then shows the status page, the system
// warnings, an optional list of the latest warnings and the event log browser, and finally offers
// to copy the unit's system file. For IMU units the EventLog's block_count and per_block are made
// smaller, and every list below is bounded by them.
constexpr int kAnswerHeader = 2;   // 0x20 and the block or sub-code
constexpr size_t kEntryBytes = 8;  // time 4, code 2, number 2
constexpr size_t kWordBytes = 4;
constexpr int kProgressHalf = 10;  // ticks the bar grows, then shrinks
constexpr int kProgressRound = 20;
constexpr int kProgressReset = 2;  // a line feed and a fresh bar
constexpr int kProgressStep = 0;
constexpr int kSystemFilePauseMs = 2000;  // the unit writes its system file meanwhile
constexpr int kQuestionRow = 25;
constexpr int kLinesPerPage = 23;
constexpr int kBrowsedBlocks = 32;   // the browser steps through blocks 0..31
constexpr int kBrowsedEntries = 20;  // entries listed under a block's title
constexpr int kSecondsPerHour = 3600;
constexpr int kAbnormalBit = 0x2;
constexpr int kHwWordPair2[] = {5, 8, 9};  // the milder errors
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
// Status word bit pairs that mean nothing when both are set.
constexpr uint32_t kContradictingPairs[] = {0x60000, 0x6000, 0x1800, 0x18000};

// The progress bar's position; lives for one view.
struct Progress {
  int count = 0;
};

// A reset (mode 2) zeroes the count and only prints a line feed. For counts 0..9, "=>" then a
// backspace leaves the cursor on '>', so the next tick overwrites it and the arrow grows one
// column. For counts 10..19, " \b\b<" erases one column and steps back, so the bar shrinks again.
// At 20 the count wraps to 0.
void progress_tick(Console& con, Progress& p, int mode) {
  if (mode > 0) p.count = 0;
  if (mode == kProgressReset) {
    console_print(con, "\n");
    return;
  }
  if (p.count > kProgressHalf - 1)
    console_print(con, " \b\b<");
  else
    console_print(con, "=>");
  console_print(con, "\b");
  if (++p.count == kProgressRound) p.count = 0;
}

// The "continue ?" question after a failed read: 1 go on, 0 stop.
int go_on(Console& con, const char* question) {
  // The question is shown in colour pair 4 and the colour returns to pair 1 afterwards. A "no" or
  // the default answer 0 stops the read.
  colour_pair4(con, 1);
  const int answer = prompt_yes_no(con, question, 0);
  colour_pair1(con, 1);
  return answer == 1;
}

// Sends command 32 with the two bytes and waits for its answer; the answer's
// payload and length on success, nullptr otherwise.
const uint8_t* read32(UnitSession& session, uint8_t sub, uint8_t part, RxFrame& answer, int& n) {
  CommandFrame frame = command_frame({cat::kCmdRead, sub, part});
  if (!await_answer(*session.proto, frame, cat::kKindData, cat::kCmdRead, sub, answer))
    return nullptr;
  // answer[1] is the frame's length byte. The returned payload still starts with 0x20 and the
  // sub-code, which take_event_entries and take_words skip through kAnswerHeader.
  n = answer[1];
  return answer.data() + 2;
}

// A failed item is kept as -1 when the user chooses to go on. Item 0 becomes the session's status
// word, which show_status_page and the panel read later.
int read_items(UnitSession& session, StatusReading& r, Progress& p) {
  for (int item = 0; item < kStatusItems; ++item) {
    r.items[item] = query_status_item(*session.proto, item);
    if (r.items[item] == -1) {
      if (!go_on(session.con, "\n - status vector read error, continue ?")) return 0;
      progress_tick(session.con, p, kProgressReset);
    }
    progress_tick(session.con, p, kProgressStep);
  }
  session.info.unit_status_word = static_cast<uint32_t>(r.items[0]);
  return 1;
}

// One block: part 0, and part 1 when part 0 was full. 1 read, 0 failed.
int read_block(UnitSession& session, EventLog& log, int block) {
  RxFrame answer{};
  int n = 0;
  const uint8_t b = static_cast<uint8_t>(block);
  const uint8_t* payload = read32(session, b, 0, answer, n);
  if (!payload) return 0;
  // Part 1 is asked for only when part 0 carried a full kEventsPerAnswer entries. Its entries are
  // stored from index kEventsPerAnswer on, so they follow part 0's entries.
  if (take_event_entries(payload, n, log, block, 0) < kEventsPerAnswer) return 1;
  payload = read32(session, b, 1, answer, n);
  if (!payload) return 0;
  take_event_entries(payload, n, log, block, kEventsPerAnswer);
  return 1;
}

int read_events(UnitSession& session, StatusReading& r, Progress& p) {
  for (int block = 0; block < r.log.block_count; ++block) {
    if (!read_block(session, r.log, block)) {
      if (!go_on(session.con, "\n - event log read error, continue ?")) return 0;
      progress_tick(session.con, p, kProgressReset);
      return 1;
    }
    progress_tick(session.con, p, kProgressStep);
  }
  return 1;
}

// On success, up to count words are taken from the answer. On failure the user's answer decides,
// and going on leaves the words as status_read's reset left them.
int read_vector(UnitSession& session, uint8_t sub, uint32_t* words, int count,
                const char* question) {
  RxFrame answer{};
  int n = 0;
  const uint8_t* payload = read32(session, sub, 0, answer, n);
  if (payload) {
    take_words(payload, n, words, count);
    return 1;
  }
  return go_on(session.con, question);
}

void label(Console& con, const char* text) {
  colour_pair1(con, 1);
  console_print(con, "%s", text);
  colour_pair2(con, 1);
}

// Drops both bits of each contradicting pair when the two are set together. Example: 0x60004
// becomes 0x4, while 0x20004 is kept whole.
uint32_t normalised(uint32_t word) {
  for (uint32_t pair : kContradictingPairs)
    if ((word & pair) == pair) word &= ~pair;
  return word;
}

void show_mode(UnitSession& session, uint32_t word) {
  // The mode is derived from the word with the previous mode as fallback, and the result is stored
  // back into the session info. The abnormal bit switches the mode name to colour pair 4.
  session.info.unit_mode = mode_from_status(word, session.info.unit_mode);
  if (word & kAbnormalBit) colour_pair4(session.con, 1);
  console_print(session.con, "%s", status_mode_name(session.info.unit_mode));
  colour_pair2(session.con, 1);
}

void show_status_page(UnitSession& session, const UnitConfig& config, const StatusReading& r) {
  Console& con = session.con;
  const uint32_t word = static_cast<uint32_t>(r.items[0]);
  console_clear(con);
  label(con, "System prog : ");
  console_print(con, "%s", session.contact.unit_identity.c_str());
  label(con, "\nUnit        : ");
  console_print(con, "%s", session.info.title.c_str());
  label(con, "\nConfig annot: ");
  console_print(con, "%s    :  %s", config.annotation.c_str(), config.vessel_info.c_str());
  label(con, "\nCalibration : ");
  console_print(con, "%s", config.unit_text.c_str());
  label(con, "\nSystem mode : ");
  show_mode(session, word);
  label(con, "\nSystem info : ");
  const uint32_t info = normalised(word);
  for (int bit = kStatusInfoFirstBit; bit < kStatusWordBits; ++bit)
    if (info & (1u << bit)) console_print(con, "\n - %s", status_info_name(bit));
  label(con, "\nLast Startup:");
  // The first entries of blocks 1 and 2 are compared by time. When the times are equal, including
  // both being 0, the Error line is printed.
  const uint32_t ok = r.log.blocks[1][0].time;
  const uint32_t err = r.log.blocks[2][0].time;
  if (ok > err)
    console_print(con, " %s UTC,   OK ", date_text(ok).c_str());
  else
    console_print(con, " %s UTC, Error", date_text(err).c_str());
  label(con, "\nNo. startups: ");
  console_print(con, "%ld", static_cast<long>(r.items[3]));
  label(con, "    accumulated run time : ");
  // Seconds become whole hours by integer division, so 7199 seconds prints as 1.
  console_print(con, "%ld", static_cast<long>(r.items[4] / kSecondsPerHour));
  colour_pair1(con, 1);
  console_print(con, " hours");
  // A time of 0 in block 3's first entry means no stop is recorded, and the line is then left out.
  const uint32_t stop = r.log.blocks[3][0].time;
  if (stop > 0) {
    label(con, "\nLast Stop   :");
    console_print(con, " %s UTC", date_text(stop).c_str());
  }
  label(con, "\nHW errors   :");
  hw_error_list(con, r.items[1], r.hw_vector);
}

void list_line(Console& con, int block, const EventEntry& e) {
  console_print(con, "\n - %s %s %5d %04x %s", event_type_name(block).c_str(),
                date_text(e.time).c_str(), e.number, e.code, event_text(block, e.code).c_str());
}

// Asks on row 25; 1 yes, 0 no, -1 the escape flag is set.
int row_question(Console& con, const char* question) {
  console_goto(con, 1, kQuestionRow);
  console_clear_line(con);
  // The escape flag is cleared first, so only an escape at this prompt gives -1.
  con.prompt.escape_flag = 0;
  const int answer = prompt_yes_no(con, question, 0);
  if (con.prompt.escape_flag) return -1;
  return answer == 1;
}

void fetch_system_file(UnitSession& session) {
  Console& con = session.con;
  send_text(*session.link, cat::kRawSystemFile);
  // The raw command asks the unit for its system file, and the pause gives the unit time to write
  // it before config_fetch_file starts the transfer.
  pause_ms(*session.link, kSystemFilePauseMs);
  ConfigLink io{*session.proto, con, session.contact.imu_unit, session.info.serial,
                session.config_state};
  if (config_fetch_file(io, kFetchSystem) != kFetchDone) {
    console_print(con, "\n - error in copy");
    return;
  }
  // The fetched file is kept as tmp.sys and then copied over the unit's system file path. Only a
  // WriteFailed result names that path; any other non-Copied result reports a copy error.
  const CopyResult copied = copy_replacing("tmp.sys", session.unit_files.system);
  if (copied == CopyResult::WriteFailed) {
    console_print(con, "\n - could not write ");
    console_puts_plain(con, session.unit_files.system.c_str());
    return;
  }
  console_print(con, copied == CopyResult::Copied ? "\n - OK" : "\n - error in copy");
}

void draw_block(Console& con, const EventLog& log, int block) {
  console_clear(con);
  console_print(con, "Event log :                date (UTC)              no code\n");
  colour_pair2(con, 1);
  console_print(con, "\n%2d %18s", block, event_type_name(block).c_str());
  const auto& entries = log.blocks[block];
  // A block whose first entry has number 0 shows only its title line.
  if (entries[0].number != 0) {
    const EventEntry& e = entries[0];
    console_print(con, " %s %5d %04x %s\n", date_text(e.time).c_str(), e.number, e.code,
                  event_text(block, e.code).c_str());
    colour_pair3(con, 1);
    for (int i = 0; i < kBrowsedEntries; ++i) {
      const EventEntry& x = entries[i];
      if (x.time == 0) continue;
      console_print(con, "\n                       %s %5d %04x %s", date_text(x.time).c_str(),
                    x.number, x.code, event_text(block, x.code).c_str());
    }
  }
  colour_pair1(con, 1);
  // The cursor goes back to row 2, column 1, below the header, after each draw.
  console_goto(con, 1, 2);
}

// The browser's next block for a key; -1 leave, -2 nothing to do.
int browse_key(int key, int block) {
  // Forward keys stop at block 31 and backward keys stop at 0, so holding a key at either end
  // keeps redrawing the same block. '?' redraws the current block.
  switch (key) {
    case key::kReturn:
    case ' ':
    case key::kUp:
    case key::kRight:
    case key::kPageUp:
      return std::min(block + 1, kBrowsedBlocks - 1);
    case key::kDown:
    case key::kLeft:
    case key::kPageDown:
      return std::max(block - 1, 0);
    case key::kHome:
      return 0;
    case key::kEnd:
      return kBrowsedBlocks - 1;
    case '?':
      return block;
    case key::kEscape:
    case '.':
    case 'q':
    case 'Q':
      return -1;
    default:
      return -2;
  }
}

}  // namespace

// A block outside 0..kEventTypes-1 takes nothing, and a negative n counts as no bytes. Every whole
// 8-byte entry is counted, even those past per_block that are not stored, so read_block can
// compare the count with kEventsPerAnswer. Example: n = 2 + 8*k gives k. Members of a braced list
// are evaluated left to right, so the three reads run in byte order.
int take_event_entries(const uint8_t* payload, int n, EventLog& log, int block, int first) {
  if (block < 0 || block >= kEventTypes) return 0;
  ByteReader in(payload, static_cast<size_t>(std::max(n, 0)));
  in.skip(kAnswerHeader);
  int taken = 0;
  for (; in.remaining() >= kEntryBytes; ++taken) {
    const EventEntry entry{in.be32(), in.be16(), in.be16()};
    const int index = first + taken;
    if (index < log.per_block) log.blocks[block][index] = entry;
  }
  return taken;
}

// Stops at count words or when fewer than 4 bytes remain, and answers how many words were stored.
// Example: n = 2 + 10 with count 8 stores 2 words, and the trailing 2 bytes are ignored.
int take_words(const uint8_t* payload, int n, uint32_t* words, int count) {
  ByteReader in(payload, static_cast<size_t>(std::max(n, 0)));
  in.skip(kAnswerHeader);
  int taken = 0;
  while (taken < count && in.remaining() >= kWordBytes) words[taken++] = in.be32();
  return taken;
}

int status_read(UnitSession& session, StatusReading& r) {
  Progress p;
  // The reading is reset to zeros, so data from an earlier view cannot leak into blocks or vectors
  // that are not read this time.
  r = StatusReading{};
  if (session.contact.imu_unit) {
    r.log.block_count = kImuEventBlocks;
    r.log.per_block = kImuEventsPerBlock;
  }
  set_unit_output(*session.proto, 0);
  progress_tick(session.con, p, kProgressReset);
  if (!read_items(session, r, p) || !read_events(session, r, p)) return 0;
  // Whatever is left in the receive buffer after the event reads is dropped before the vector
  // requests are sent.
  link_purge(*session.link);
  if (!read_vector(session, cat::kReadHwErrors, r.hw_vector.data(), kHwVectorWords,
                   "\n - HW vector read error, continue ?"))
    return 0;
  progress_tick(session.con, p, kProgressStep);
  return read_vector(session, cat::kReadSavedWords, r.saved.data(), kSavedDataWords,
                     "\n - Saved data read error, continue ?");
}

// Answers 0 when a read is stopped or escape is pressed, and 1 otherwise, including when no copy
// is made.
int status_view(UnitSession& session, const UnitConfig& config) {
  Console& con = session.con;
  console_print(con, "\nObtaining current MRU status\n");
  StatusReading r;
  if (!status_read(session, r)) return 0;
  show_status_page(session, config, r);
  colour_pair1(con, 1);
  if (hit_a_key(con, 1) == key::kEscape) return 0;
  console_clear(con);
  console_print(con, "System warnings:           date (UTC)              no code");
  colour_pair2(con, 1);
  system_warnings_list(con, r.log);
  colour_pair1(con, 1);
  int answer = row_question(con, " - view list of latest warnings ?");
  if (answer == 1) {
    latest_warnings_list(con, r.log);
    colour_pair1(con, 1);
    // latest_warnings_list's own answer is not used here; only an escape at its "more" prompt ends
    // the view.
    if (con.prompt.escape_flag) return 0;
  }
  if (answer < 0) return 0;
  answer = row_question(con, " - view event log ?");
  if (answer == 1) {
    console_clear(con);
    event_log_view(con, r.log);
  }
  if (answer < 0 || con.prompt.escape_flag) return 0;
  // The copy needs the unit file paths, which the information query sets once a unit serial has
  // been adopted.
  if (session.unit_files.system.empty()) {
    console_print(con, "\n - unit file paths not known yet, no copy");
    return 1;
  }
  char question[160];
  std::snprintf(question, sizeof question, " - copy .sys file from MRU to %s ?",
                session.unit_files.system.c_str());
  if (row_question(con, question) != 1) return 1;
  fetch_system_file(session);
  return 1;
}

// An item of 0 means there are no errors. Words that are 0 or all ones are skipped as carrying no
// information. Words 5, 8 and 9 are drawn in colour pair 2 and all others in pair 4.
void hw_error_list(Console& con, int64_t item, const std::array<uint32_t, kHwVectorWords>& vector) {
  if (item == 0) {
    console_print(con, "\n - no HW errors\n");
    return;
  }
  for (int w = 0; w < kHwErrorWordsShown; ++w) {
    const uint32_t word = vector[w];
    if (word == 0 || word == kAllOnes) continue;
    const bool mild =
        std::find(std::begin(kHwWordPair2), std::end(kHwWordPair2), w) != std::end(kHwWordPair2);
    if (mild)
      colour_pair2(con, 1);
    else
      colour_pair4(con, 1);
    console_print(con, "\n - %2d %-20.20s : vector = %8lx", w, hw_word_name(w),
                  static_cast<unsigned long>(word));
    if (w != kHwSensorErrorWord) {
      for (int b = 0; b < kHwErrorBitsNamed; ++b)
        if (word & (1u << b)) console_print(con, "\n        %-15.15s", hw_bit_name(w, b));
      continue;
    }
    constexpr const char* kSensorCauses[8] = {"", "missing ", "comm_err ", "acce_vec ",
                                              "", "",         "",          ""};
    // In the sensor word, bit 3 chooses Acce or Rate, bits 4..6 index the cause and bits 0..2 name
    // the axes. Example: 0x1A prints "Acce: missing y".
    console_print(con, (word & 0x8) ? "\n        Acce: " : "\n        Rate: ");
    console_print(con, "%s", kSensorCauses[(word >> 4) & 0x7]);
    if (word & 0x1) console_print(con, "x");
    if (word & 0x2) console_print(con, "y");
    if (word & 0x4) console_print(con, "z");
  }
}

// Each pass picks the not-yet-picked block, from 1 to last, whose first entry is newest. This
// lists every non-empty block's first entry from newest to oldest. Block 0 is never listed, and
// passes that find nothing print nothing.
void system_warnings_list(Console& con, const EventLog& log) {
  std::array<bool, kEventTypes> picked{};
  const int last = std::min(log.per_block - 1, kEventTypes - 1);
  for (int pass = 0; pass < log.block_count; ++pass) {
    int best = -1;
    for (int b = 1; b <= last; ++b) {
      const uint32_t t = log.blocks[b][0].time;
      if (picked[b] || t == 0) continue;
      if (best < 0 || t > log.blocks[best][0].time) best = b;
    }
    if (best < 0) continue;
    picked[best] = true;
    list_line(con, best, log.blocks[best][0]);
  }
}

// Each pass picks the newest unlisted entry with a nonzero time. For equal times the later scan
// wins, which is the highest block and, within it, the lowest index. After 23 lines the user is
// asked "more": a no answers 0, and running out of entries answers 1.
int latest_warnings_list(Console& con, const EventLog& log) {
  std::array<std::array<bool, kEventsPerBlockMax>, kEventTypes> listed{};
  const int blocks = std::min(log.block_count, kEventTypes);
  const int per_block = std::min(log.per_block, kEventsPerBlockMax);
  int lines = 0;
  bool new_page = true;
  for (int pass = 0; pass < blocks * per_block; ++pass) {
    int best_b = -1, best_i = -1;
    uint32_t best_t = 0;
    for (int b = 1; b < blocks; ++b)
      for (int i = per_block - 1; i >= 0; --i) {
        const uint32_t t = log.blocks[b][i].time;
        if (listed[b][i] || t < 1 || t < best_t) continue;
        best_b = b, best_i = i, best_t = t;
      }
    if (best_b < 0) return 1;
    if (new_page) {
      console_clear(con);
      console_print(con, "Latest warnings:           date (UTC)              no code");
      colour_pair2(con, 1);
      new_page = false;
    }
    list_line(con, best_b, log.blocks[best_b][best_i]);
    listed[best_b][best_i] = true;
    if (++lines < kLinesPerPage) continue;
    lines = 0;
    if (prompt_yes_no(con, "\n - more ", 1) != 1) return 0;
    new_page = true;
  }
  return 1;
}

void event_log_view(Console& con, const EventLog& log) {
  int block = kBrowsedBlocks;
  // The browser opens at the first block whose first entry has a nonzero number.
  for (int b = 0; b < kBrowsedBlocks; ++b)
    if (log.blocks[b][0].number != 0) {
      block = b;
      break;
    }
  draw_block(con, log, block);
  for (;;) {
    const int next = browse_key(key_wait(con), block);
    if (next == -1) return;
    if (next == -2) continue;
    block = next;
    draw_block(con, log, block);
  }
}

}  // namespace vorn
