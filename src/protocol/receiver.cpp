// The frame receiver (see receiver.h): one switch over the states, a start
// byte table for state 0, a table-driven CRC-8, and the ring of bytes that
// failed binary frames give back.
#include "protocol/receiver.h"

#include <cstdio>

namespace vorn {
namespace {

enum State : int {
  kIdle = 0,
  kBinaryLength = 1,
  kBinaryBody = 2,
  kTextLine = 4,
  kTss1 = 5,
  kAttitudeSecond = 6,
  kAttitudeBody = 7,
  kDleBody = 10,
  kAaSecond = 11,
  kAaLongBody = 12,
  kAaShortBody = 13,
  kStimBody = 15,
  kJxSecond = 25,
  kJxLengthHigh = 26,
  kJxLengthLow = 27,
  kJxBody = 28,
};

// Frame limits of the framings.
constexpr int kBinaryLengthMax = 249;  // payload bytes of a binary frame
constexpr int kTextLimit = 450;        // a line without an end by this position is dropped
constexpr int kTss1EndPos = 25;        // the CR of a TSS1 telegram
constexpr int kTss1StatusPos = 13;
constexpr int kAttitudeSize = 10;
constexpr int kDleSize = 9;
constexpr int kAaLongSize = 44;
constexpr int kAaShortSize = 13;
constexpr int kStimSize = 12;
constexpr int kJxHeaderSize = 4;  // "J", "X", two length bytes
constexpr int kJxTotalMax = 254;

constexpr int kReplayMask = kRxReplayCap - 1;
static_assert((kRxReplayCap & kReplayMask) == 0, "the ring's size is a power of two");
static_assert(kRxReplayCap >= kTextLimit, "a failed item's bytes fit the ring");
constexpr uint8_t kLineCharFirst = 0x20;  // sentences hold printable ASCII only
constexpr uint8_t kLineCharLast = 0x7E;

constexpr uint8_t kDle = 0x10;
constexpr uint8_t kAttitudeMark = 0x90;
constexpr uint8_t kAaLead = 0xAA;
constexpr uint8_t kAaLongMark = 0x51;
constexpr uint8_t kAaShortMark = 0x52;

// The state each start byte leads to; 0 for bytes that start nothing. 0x90
// leads to the CRC frame instead when stim_input is set.
struct StartTable {
  uint8_t next[256] = {};
  constexpr StartTable() {
    for (uint8_t b : {'c', 'q', 'Q', 'I', 'a', 'P', 'd', 'm'}) next[b] = kBinaryLength;
    next[uint8_t{'$'}] = kTextLine;
    next[uint8_t{'M'}] = kTextLine;
    next[uint8_t{'J'}] = kJxSecond;
    next[uint8_t{':'}] = kTss1;
    next[0x00] = kAttitudeSecond;
    next[0x90] = kAttitudeSecond;
    next[0x91] = kAttitudeSecond;
    next[kDle] = kDleBody;
    next[kAaLead] = kAaSecond;
  }
};
constexpr StartTable kStart;

struct Crc8Table {
  uint8_t value[256] = {};
  constexpr Crc8Table() {
    for (int i = 0; i < 256; ++i) {
      uint8_t crc = static_cast<uint8_t>(i);
      for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
      value[i] = crc;
    }
  }
};
constexpr Crc8Table kCrc8;
constexpr uint8_t kCrc8Preset = 0xFF;

int start(RxState& rx, RxFrame& f, uint8_t b) {
  f[0] = b;
  int next = kStart.next[b];
  if (b == kAttitudeMark && rx.stim_input) next = kStimBody;
  if (next == kIdle) {
    if (!rx.byte_given_back) ++rx.header_errors;  // a byte read again was counted before
    return kRxConsumed;
  }
  rx.state = next;
  rx.count = 1;
  rx.item_given_back = rx.byte_given_back;
  rx.held_count = 0;
  return kRxConsumed;
}

// Stores a byte of a fixed-size framing; true when the frame is then full.
inline bool store(RxState& rx, RxFrame& f, uint8_t b, int size) {
  f[rx.count++] = b;
  if (rx.count < size) return false;
  rx.state = kIdle;
  return true;
}

// Puts the n bytes in front of the bytes to be read again. What would not
// fit is dropped whole, as failed frames were before; that happens only to a
// caller that feeds bytes without using up the given-back ones.
void give_back(RxState& rx, const uint8_t* bytes, int n) {
  if (n <= 0 || rx.replay_count + n > kRxReplayCap) return;
  rx.replay_head = (rx.replay_head - n) & kReplayMask;
  for (int i = 0; i < n; ++i) rx.replay[(rx.replay_head + i) & kReplayMask] = bytes[i];
  rx.replay_count += n;
  rx.recovering = true;
}

// Gives back the failed item's bytes after its start, up to the byte b that
// failed it (stored after them, where the frame has room).
void give_back_failed(RxState& rx, RxFrame& f, int held, uint8_t b) {
  f[held] = b;
  give_back(rx, &f[1], held);
}

uint8_t take_given_back(RxState& rx) {
  const uint8_t b = rx.replay[rx.replay_head];
  rx.replay_head = (rx.replay_head + 1) & kReplayMask;
  --rx.replay_count;
  return b;
}

// A fed byte while given-back bytes wait goes behind them; the caller has
// just taken one, so there is room.
void queue_behind(RxState& rx, uint8_t b) {
  rx.replay[(rx.replay_head + rx.replay_count) & kReplayMask] = b;
  ++rx.replay_count;
}

// An item that began in given-back bytes fails without a count: its bytes
// were counted with the item that gave them back.
inline void count_error(const RxState& rx, int& counter) {
  if (!rx.item_given_back) ++counter;
}

// An item whose format broke at byte b (to be stored at position `held`)
// goes back to state 0 and gives back its bytes after its start, b included:
// its start was no item's, so what followed it is judged again.
// An item begun in given-back bytes keeps them apart from the frame, which
// the caller may have handed anew since.
int fail(RxState& rx, RxFrame& f, int held, uint8_t b) {
  rx.state = kIdle;
  if (!rx.item_given_back) {
    give_back_failed(rx, f, held, b);
    return kRxConsumed;
  }
  give_back(rx, &b, 1);
  give_back(rx, &rx.held[1], rx.held_count - 1);
  return kRxConsumed;
}

// A failed length gives back the length byte: it may start an item.
int binary_length(RxState& rx, RxFrame& f, uint8_t b) {
  if (b == 0 || b > kBinaryLengthMax) {
    count_error(rx, rx.length_errors);
    return fail(rx, f, 1, b);
  }
  f[1] = b;
  rx.count = b;
  rx.sum = 0;
  rx.write_pos = 2;
  rx.state = kBinaryBody;
  return kRxConsumed;
}

int binary_body(RxState& rx, RxFrame& f, uint8_t b) {
  if (rx.count > 0) {
    rx.sum += b;
    f[rx.write_pos++] = b;
    --rx.count;
    return kRxConsumed;
  }
  rx.state = kIdle;
  if (b == (rx.sum & 0xFF)) return kRxBinary;
  count_error(rx, rx.check_errors);
  return fail(rx, f, rx.write_pos, b);  // the length, the payload, the check
}

// A line meets a "$", which only ever starts a sentence, or a line begun in
// given-back bytes meets a byte no sentence holds (outside 0x20..0x7E): its
// start was no line's, so it fails like a frame and the "$" starts again.
inline bool breaks_line(const RxState& rx, uint8_t b) {
  return b == '$' || (rx.item_given_back && (b < kLineCharFirst || b > kLineCharLast));
}

int text_line(RxState& rx, RxFrame& f, uint8_t b) {
  if (b == '\r' || b == '\n') {
    f[rx.count] = '\n';
    f[rx.count + 1] = 0;
    rx.state = kIdle;
    return f[0] == '$' ? kRxDollarLine : kRxMLine;
  }
  if (breaks_line(rx, b)) return fail(rx, f, rx.count, b);
  f[rx.count++] = b;
  if (rx.count >= kTextLimit) {
    count_error(rx, rx.header_errors);
    rx.state = kIdle;
  }
  return kRxConsumed;
}

// The characters a TSS1 telegram holds at each position after its ":": two
// and four hexadecimal digits, a blank, three signed four-digit fields
// around the status character and a blank, the CR.
enum Tss1Char : uint8_t { kHexDigit, kBlank, kSign, kDigit, kStatus, kCarriageReturn };
constexpr Tss1Char kTss1Layout[kTss1EndPos + 1] = {
    kStatus,  // the ":" (position 0, not checked)
    kHexDigit, kHexDigit, kHexDigit, kHexDigit, kHexDigit, kHexDigit, kBlank,
    kSign,     kDigit,    kDigit,    kDigit,    kDigit,    kStatus,   kSign,
    kDigit,    kDigit,    kDigit,    kDigit,    kBlank,    kSign,     kDigit,
    kDigit,    kDigit,    kDigit,    kCarriageReturn};

bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }

bool tss1_fits(int position, uint8_t b) {
  switch (kTss1Layout[position]) {
    case kHexDigit:
      return is_digit(b) || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
    case kBlank:
      return b == ' ';
    case kSign:
      return b == ' ' || b == '-' || b == '+' || is_digit(b);
    case kDigit:
      return is_digit(b);
    case kStatus:
      return b >= kLineCharFirst && b <= kLineCharLast;
    case kCarriageReturn:
      return b == '\r';
  }
  return false;
}

int tss1(RxState& rx, RxFrame& f, uint8_t b) {
  if (!tss1_fits(rx.count, b)) return fail(rx, f, rx.count, b);
  if (!store(rx, f, b, kTss1EndPos + 1)) return kRxConsumed;
  f[kTss1EndPos + 1] = 0;
  const uint8_t status = f[kTss1StatusPos];
  return status == ' ' || status == '?' ? kRxTss1Good : kRxTss1Other;
}

// A run of zeros before the 0x90 is a line's idle fill; in given-back bytes
// the lead byte must be followed by the 0x90 at once.
int attitude_second(RxState& rx, RxFrame& f, uint8_t b) {
  if (b == kAttitudeMark) {
    f[1] = b;
    rx.count = 2;
    rx.state = kAttitudeBody;
    return kRxConsumed;
  }
  if (b == 0x00 && !rx.item_given_back) return kRxConsumed;
  return fail(rx, f, 1, b);
}

// A forced 0xAA state begins no item of its own: nothing to give back.
int aa_second(RxState& rx, RxFrame& f, uint8_t b) {
  if (b != kAaLongMark && b != kAaShortMark) {
    if (rx.forced_state_word != kForcedAaState) return fail(rx, f, 1, b);
    rx.state = kIdle;
    return kRxConsumed;
  }
  f[1] = b;
  rx.count = 2;
  rx.state = b == kAaLongMark ? kAaLongBody : kAaShortBody;
  return kRxConsumed;
}

// The 0x10 frame ends in 0x10; the CRC frame in the CRC-8 of its first 11.
int dle_body(RxState& rx, RxFrame& f, uint8_t b) {
  if (rx.count == kDleSize - 1 && b != kDle) return fail(rx, f, rx.count, b);
  return store(rx, f, b, kDleSize) ? kRxDleFrame : kRxConsumed;
}

int stim_body(RxState& rx, RxFrame& f, uint8_t b) {
  if (rx.count == kStimSize - 1 && crc8(f.data(), kStimSize - 1) != b)
    return fail(rx, f, rx.count, b);
  return store(rx, f, b, kStimSize) ? kRxStimFrame : kRxConsumed;
}

int jx_length_low(RxState& rx, RxFrame& f, uint8_t b) {
  f[rx.count++] = b;
  rx.jx_total += b + kJxHeaderSize;
  rx.state = (rx.jx_total > kJxTotalMax || rx.count >= rx.jx_total) ? kIdle : kJxBody;
  return kRxConsumed;
}

// Inlined into both kinds of step: the plain one is the receiver's throughput.
[[gnu::always_inline]] inline int feed(RxState& rx, RxFrame& f, uint8_t b) {
  switch (rx.state) {
    case kIdle:
      return start(rx, f, b);
    case kBinaryLength:
      return binary_length(rx, f, b);
    case kBinaryBody:
      return binary_body(rx, f, b);
    case kTextLine:
      return text_line(rx, f, b);
    case kTss1:
      return tss1(rx, f, b);
    case kAttitudeSecond:
      return attitude_second(rx, f, b);
    case kAttitudeBody:
      if (!store(rx, f, b, kAttitudeSize)) return kRxConsumed;
      f[kAttitudeSize] = 0;
      return kRxAttitude;
    case kDleBody:
      return dle_body(rx, f, b);
    case kAaSecond:
      return aa_second(rx, f, b);
    case kAaLongBody:
      return store(rx, f, b, kAaLongSize) ? kRxAaLong : kRxConsumed;
    case kAaShortBody:
      return store(rx, f, b, kAaShortSize) ? kRxAaShort : kRxConsumed;
    case kStimBody:
      return stim_body(rx, f, b);
    case kJxSecond:
      if (b != 'X') return fail(rx, f, 1, b);
      f[rx.count++] = b;
      rx.state = kJxLengthHigh;
      return kRxConsumed;
    case kJxLengthHigh:
      f[rx.count++] = b;
      rx.jx_total = b * 256;
      rx.state = kJxLengthLow;
      return kRxConsumed;
    case kJxLengthLow:
      return jx_length_low(rx, f, b);
    case kJxBody:
      if (store(rx, f, b, rx.jx_total)) rx.state = kIdle;
      return kRxConsumed;
    default:
      rx.state = kIdle;
      ++rx.char_errors;
      return kRxConsumed;
  }
}

bool completes(int result) {
  switch (result) {
    case kRxBinary:
    case kRxDollarLine:
    case kRxTss1Good:
    case kRxTss1Other:
    case kRxAttitude:
    case kRxDleFrame:
    case kRxAaLong:
    case kRxAaShort:
    case kRxStimFrame:
      return true;
    default:
      return false;
  }
}

// Bytes consumed between two looks at the clock while input keeps flowing.
constexpr int kFlowCheckInterval = 256;

// Keeps a byte of an item begun in given-back bytes. An item longer than
// any framing (a run of zeros before an attitude frame) stops being kept and
// is dropped at a reset like any other.
void hold(RxState& rx, uint8_t b) {
  if (rx.held_count == kRxReplayCap) {
    rx.item_given_back = false;
    return;
  }
  rx.held[rx.held_count++] = b;
}

// Back to state 0. An item in hand that began in given-back bytes was only a
// guess at their framing, so its bytes after its start go back to be read
// again instead of being dropped with it.
void reset(RxState& rx) {
  if (rx.state != kIdle && rx.item_given_back) give_back(rx, &rx.held[1], rx.held_count - 1);
  rx.state = kIdle;
}

// The link began another datagram: a unit sends every item in one, so an
// item in hand ends unfinished there and is dropped (and counted, when its
// start was read for the first time), with the bytes it kept to give back.
[[gnu::noinline]] void next_datagram(RxState& rx, const UnitLink& link) {
  rx.datagram = link.datagram;
  if (rx.state == kIdle || rx.forced_state_word == kForcedAaState) return;
  count_error(rx, rx.header_errors);
  rx.state = kIdle;
  rx.item_given_back = false;
}

// The byte a control word asks for from the caller or the link; -1 for none.
inline int fresh_byte(RxState& rx, UnitLink& link, int control) {
  if (control & kRxFeedBit) return control & 0xFF;
  if ((control & kRxReplayBit) || link_available(link) == 0) return -1;
  if (link.datagram != rx.datagram) next_datagram(rx, link);
  return link_read_byte(link);
}

[[gnu::always_inline]] inline int feed_byte(RxState& rx, RxFrame& frame, int byte) {
  if (rx.forced_state_word == kForcedAaState) {
    rx.state = kAaSecond;
    rx.item_given_back = false;  // a forced state begins no item of its own
  }
  return feed(rx, frame, static_cast<uint8_t>(byte));
}

// One byte of a recovering step: from the ring while it holds any (a byte
// fed meanwhile goes behind them), else a fresh one.
int recovering_byte(RxState& rx, UnitLink& link, int control, RxFrame& frame) {
  rx.byte_given_back = rx.replay_count > 0;
  int byte;
  if (rx.byte_given_back) {
    byte = take_given_back(rx);
    if (control & kRxFeedBit) queue_behind(rx, static_cast<uint8_t>(control & 0xFF));
  } else {
    byte = fresh_byte(rx, link, control);
    if (byte < 0) return kRxNoByte;
  }
  const int result = feed_byte(rx, frame, byte);
  if (rx.item_given_back && rx.state != kIdle) hold(rx, static_cast<uint8_t>(byte));
  rx.byte_given_back = false;
  return result;
}

// rx_step while bytes wait in the ring or the item in hand began in them.
[[gnu::noinline]] int recovering_step(RxState& rx, UnitLink& link, int control, RxFrame& frame) {
  if (rx.replay_epoch != link.input_epoch) {  // the link's input went: so did what was given back
    rx.replay_epoch = link.input_epoch;
    rx.replay_count = 0;
    rx.item_given_back = false;
  }
  if (control == kRxReset || (control & kRxResetBit)) reset(rx);
  const int result = recovering_byte(rx, link, control, frame);
  if (rx.state == kIdle) rx.item_given_back = false;
  rx.recovering = rx.replay_count > 0 || rx.item_given_back;
  return result;
}

}  // namespace

uint8_t crc8(const uint8_t* data, size_t count) {
  uint8_t crc = kCrc8Preset;
  for (size_t i = 0; i < count; ++i) crc = kCrc8.value[crc ^ data[i]];
  return crc;
}

int rx_step(RxState& rx, UnitLink& link, int control, RxFrame& frame) {
  if (rx.recovering) return recovering_step(rx, link, control, frame);
  rx.replay_epoch = link.input_epoch;  // what this byte may give back belongs to it
  if (control == kRxReset || (control & kRxResetBit)) rx.state = kIdle;
  const int byte = fresh_byte(rx, link, control);
  if (byte < 0) return kRxNoByte;
  return feed_byte(rx, frame, byte);
}

int rx_receive(RxState& rx, UnitLink& link, RxFrame& frame) {
  if (rx.poll_limit == 0) rx.poll_limit = kPollLimitZero;
  const int64_t started = link.clock->monotonic_ms();
  int empty_polls = 0;
  int consumed = 0;
  int control = kRxReset;
  for (;;) {
    const int result = rx_step(rx, link, control, frame);
    control = kRxFromLink;
    if (completes(result)) return result;
    if (result == kRxNoByte) {
      pause_for_input(link, 1);
      if (++empty_polls >= rx.poll_limit) return kRxTimeout;
    } else if (++consumed >= kFlowCheckInterval) {
      consumed = 0;
      if (link.clock->monotonic_ms() - started >= kRxFlowLimitMs) return kRxTimeout;
    }
  }
}

bool rx_input_waiting(const RxState& rx, UnitLink& link) {
  if (rx.replay_count > 0 && rx.replay_epoch == link.input_epoch) return true;
  return link_available(link) != 0;
}

std::string rx_counters_text(const RxState& rx) {
  char text[128];
  std::snprintf(text, sizeof text,
                "\nSerial status: Header err %d, Lenght err %d, Check err %d, Char err %d \r",
                rx.header_errors, rx.length_errors, rx.check_errors, rx.char_errors);
  return text;
}

void rx_clear_counters(RxState& rx) {
  rx.header_errors = 0;
  rx.length_errors = 0;
  rx.check_errors = 0;
  rx.char_errors = 0;
}

}  // namespace vorn
