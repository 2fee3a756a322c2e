// The simulated unit's behaviour (see sim_unit.h).
#include "sim_unit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "images.h"
#include "link/unit_link.h"
#include "protocol/bytes.h"
#include "protocol/catalogue.h"
#include "protocol/exchange.h"
#include "protocol/file_store_codec.h"
#include "telegrams.h"

namespace vorn::sim {
namespace {

using namespace cat;

// Mode bits of the status word and the restart mode that selects each.
constexpr uint32_t kModeBits = 0x0F;
// Each value fills only the low nibble that kModeBits masks; finish_restart clears that nibble and
// ORs in the value mode_bits picks, so the other status bits survive a restart.
constexpr uint32_t kModeNormal = 0x01;
constexpr uint32_t kModeCalibration = 0x04;
constexpr uint32_t kModeFreeRun = 0x08;
// Event types the unit logs itself, and the "warm start" flag of a startup.
constexpr int kEventStartupOk = 1;
// These numbers are passed to log_event as the block index, so each event type is written into its
// own block of events_.
constexpr int kEventLastStop = 3;
constexpr int kEventClockSet = 8;
// ORed into the startup event's code with the mode bits: a normal restart logs 0x01 | 0x40 = 0x41.
constexpr uint16_t kStartupWarm = 0x40;
// A clock step is logged as seconds, negative steps offset by 512, within this.
constexpr int64_t kClockStepLogged = 255;
constexpr int kClockStepNegativeOffset = 512;
// Status item 1 flags hardware errors found in vector words 0..9.
constexpr int kHwFlagWords = 10;
constexpr uint32_t kHwWordUnused = 0xFFFFFFFF;
constexpr int kHwErrorFlagItem = 1;
constexpr int kStartsItem = 3;
constexpr int kRunTimeItem = 4;
// svc_baud accepts only n = 1, 2, 4 or 8, giving 115200, 230400, 460800 or 921600 baud.
constexpr int kBaudStep = 115200;  // the service baud change sets n times this
// Bytes that start no item at the tool's receiver: garbage draws from these.
constexpr uint8_t kGarbageBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0E,
                                     0x0F, 0x11, 0x12, 0x13, 0x14, 0x1B, 'x',  'y',  'z',
                                     '!',  '#',  '%',  '&',  '(',  ')',  '<',  '>',  '~'};
// next_random wraps modulo 2^32 and returns the state shifted right by 8. Seeded with the serial,
// so each serial gives the same garbage sequence on every run.
constexpr uint32_t kRandomMultiplier = 1664525;  // a full-period 32-bit LCG
constexpr uint32_t kRandomIncrement = 1013904223;
// answer_item sends at once only for a total delay of exactly this and an empty queue.
constexpr int kNoDelay = 0;
constexpr unsigned kLoopbackFirstOctet = 127;  // output lines only ever go to 127.0.0.0/8
// The sum of value_type_bytes over an output line's variables may not exceed this, or the line is
// refused.
constexpr int kDazozaBytesMax = 248;           // a telegram's values within one frame

// Any mode other than free run and calibration, kRestartNormal included, selects the normal bits.
uint32_t mode_bits(int restart_mode) {
  switch (restart_mode) {
    case kRestartFreeRun:
      return kModeFreeRun;
    case kRestartCalibration:
      return kModeCalibration;
    default:
      return kModeNormal;
  }
}

// Takes a long because the sentence path hands over a strtol result, while the command path hands
// over a byte.
bool valid_restart_mode(long mode) {
  return mode == kRestartNormal || mode == kRestartFreeRun || mode == kRestartCalibration;
}

// Takes every byte a writer hands it: the frame building writes here.
class CaptureChannel final : public LinkChannel {
 public:
  // Nothing can be read from this channel, so the link built on it only ever writes.
  int available() override { return 0; }
  int pending() override { return 0; }
  int read_byte() override { return -1; }
  // Keeps the low eight bits and reports them as written.
  int write_byte(int byte) override {
    bytes.push_back(static_cast<uint8_t>(byte));
    return byte & 0xFF;
  }
  // Appends all length bytes and reports every one as written.
  int write(const uint8_t* data, int length) override {
    bytes.insert(bytes.end(), data, data + length);
    return length;
  }
  // Purging does nothing, so the bytes stay until build clears them for the next frame.
  void purge() override {}
  void close() override {}
  void set_gather_mode(int) override {}
  // Holds the bytes of the last frame built, and only those, because build clears it first.
  Bytes bytes;
};

}  // namespace

// Frames payloads with the project's frame building, through a link that
// captures what it writes. Its link also serves the receiver, which is only
// ever fed bytes and never reads it.
class SimUnit::FrameBuilder {
 public:
  // link_attach joins the link to the capture channel before any frame is sent, so send_frame's
  // output lands in capture.bytes.
  explicit FrameBuilder(Clock& clock) : link(clock) { link_attach(link, capture); }

  // An empty payload, or one above kCommandPayloadMax, yields an empty result, which answer_item
  // drops. Otherwise the frame carries kind, length and payload: an ack {status, code} goes in as
  // kind, 2, status, code, and the bytes send_frame writes come back.
  Bytes build(uint8_t kind, const Bytes& payload) {
    capture.bytes.clear();
    if (payload.empty() || payload.size() > kCommandPayloadMax) return {};
    CommandFrame f;
    f.bytes[0] = kind;
    f.bytes[1] = static_cast<uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), f.bytes + 2);
    send_frame(link, f);
    return capture.bytes;
  }

  // feed passes this link to rx_feed as well, so one link serves both directions.
  UnitLink link;
  CaptureChannel capture;
};

// run_start_ms_ and start_ms_ both begin at construction; virginize moves only the first, so run
// time restarts while the net counter and telegram elapsed time keep running.
SimUnit::SimUnit(UnitDescription description, Clock& clock)
    : d_(std::move(description)),
      clock_(clock),
      builder_(std::make_unique<FrameBuilder>(clock)),
      status_word_(d_.status_word),
      starts_(d_.starts),
      run_start_ms_(clock.monotonic_ms()),
      start_ms_(clock.monotonic_ms()),
      next_status_ms_(clock.monotonic_ms() + d_.status_interval_ms),
      baud_(d_.baud),
      random_state_(d_.serial) {
  // live gives calendar time plus this offset: a described unit time of 1000 with the calendar at
  // 1500 stores −500.
  if (d_.unit_time) clock_offset_s_ = *d_.unit_time - clock.calendar_seconds();
  catalogue_init(catalogue_);
  store_.faults = d_.faults.file;
  store_.keep_in(d_.keep_dir);
  // Every block is sorted newest first, which log_event relies on when it numbers from the front.
  // The stable sort keeps the described order among equal times, and each block is cut to
  // events_kept.
  for (int b = 0; b < kEventBlocks; ++b) {
    events_[b] = d_.events[b];
    std::stable_sort(events_[b].begin(), events_[b].end(),
                     [](const Event& x, const Event& y) { return x.time > y.time; });
    if (events_[b].size() > static_cast<size_t>(events_kept())) events_[b].resize(events_kept());
  }
  // One due time per channel, index-aligned with d_.channels; cmd_output, finish_restart and
  // send_telegrams all index it this way.
  for (const Channel& ch : d_.channels) next_telegram_ms_.push_back(start_ms_ + ch.interval_ms);
}

SimUnit::~SimUnit() = default;

// At most kMaxPorts readers. Only the port's address is stored, so the port must outlive the unit.
bool SimUnit::attach(SimPort& port) {
  if (readers_.size() >= kMaxPorts) return false;
  Reader r;
  r.port = &port;
  readers_.push_back(r);
  return true;
}

// Without an on_log handler, log lines are dropped.
void SimUnit::log(const std::string& line) {
  if (on_log) on_log(line);
}

// Run time adds whole seconds since run_start_ms_ to the described value: 100 s described and 2500
// ms elapsed give 102.
LiveValues SimUnit::live() const {
  LiveValues v;
  v.status_word = status_word_;
  v.unit_time = clock_.calendar_seconds() + clock_offset_s_;
  v.run_time = d_.run_time + static_cast<uint32_t>((now() - run_start_ms_) / 1000);
  v.starts = starts_;
  v.aux_address = aux_address_;
  return v;
}

// Input ---------------------------------------------------------------------

void SimUnit::poll() {
  // Each port is read at most kReceiveRounds chunks per poll, stopping at its first empty receive.
  // tick runs once, after all ports are read.
  uint8_t buffer[kReceiveChunk];
  for (Reader& r : readers_) {
    for (int round = 0; round < kReceiveRounds; ++round) {
      const int n = r.port->receive(buffer, kReceiveChunk);
      if (n <= 0) break;
      take_input(*r.port, buffer, n);
    }
  }
  tick();
}

// Linear search by address; a port never attached gives null, and take_input then ignores its
// bytes.
SimUnit::Reader* SimUnit::reader_of(SimPort& port) {
  for (Reader& r : readers_)
    if (r.port == &port) return &r;
  return nullptr;
}

// Only a strict unit checks the line. A port that reports no settings always matches; otherwise it
// needs the current baud_, which svc_baud can change, and the described parity.
bool SimUnit::line_matches(SimPort& port) {
  if (!d_.strict_line) return true;
  const std::optional<LineSettings> line = port.line();
  return !line || (line->baud == baud_ && line->parity == d_.parity);
}

// A silent, restarting, line-mismatched or unpowered unit drops the whole chunk. service_input
// gets the first look and consumes the chunk when it returns true. File datagrams skip the frame
// receiver, and everything else goes byte by byte to feed.
void SimUnit::take_input(SimPort& port, const uint8_t* data, int length) {
  Reader* r = reader_of(port);
  if (r == nullptr || d_.faults.silent || restarting_ || !line_matches(port)) return;
  if (powered && !powered()) return;
  if (service_input(port, data, length)) return;
  if (port.datagrams() && is_file_datagram(data, length)) {
    file_reply(port, store_.file_datagram(data, length, d_.serial));
    return;
  }
  // Only byte 0 of a datagram is flagged, so each datagram starts the receiver afresh and a stream
  // port never resets it.
  for (int i = 0; i < length; ++i) feed(*r, data[i], i == 0 && port.datagrams());
}

// The project's receiver knows the unit's frame kinds, not the tool's "C":
// a "C" that begins an item is handed over as "c" and remembered, so the
// receiver checks length and sum and the unit knows it was a command. The
// bytes a failed frame gives back are read at once; the items among them
// are sentences (a command's "C" is not handed over again).
void SimUnit::feed(Reader& r, uint8_t byte, bool first_of_datagram) {
  // A new datagram discards any half-read item left by the previous one.
  if (first_of_datagram) r.rx.state = 0;
  uint8_t fed = byte;
  // Only a byte that meets the receiver at rest can begin an item, so a "C" inside a frame or
  // sentence is never rewritten.
  if (r.rx.state == 0) {
    r.command = byte == kKindCommand;
    if (r.command) fed = kKindData;
  }
  // One byte can yield several results when a failed frame gives bytes back; only the first may
  // still be the command.
  bool first = true;
  rx_feed(r.rx, builder_->link, fed, r.frame, [&](int result) {
    if (!first) r.command = false;
    first = false;
    take_item(r, result);
  });
}

// A binary frame counts as a command only if it began with "C"; other binary frames are ignored.
// The payload starts at byte 2 and byte 1 holds its length, the layout FrameBuilder::build writes.
void SimUnit::take_item(Reader& r, int result) {
  if (result == kRxBinary && r.command) {
    ++counters_.commands;
    handle_command(*r.port, r.frame.data() + 2, r.frame[1]);
  } else if (result == kRxDollarLine) {
    ++counters_.sentences;
    handle_sentence(*r.port, reinterpret_cast<const char*>(r.frame.data()));
  }
}

// "$PQDV,<number>[,<fields>][*<checksum>]": a checksum, when there is one,
// must be the one the project's sentence building would give the text.
void SimUnit::handle_sentence(SimPort& port, const char* line) {
  // Trailing CR and LF are stripped before the checksum test, so a line with or without its ending
  // checks the same.
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The body before '*' is rebuilt through sentence_text and compared with the line plus CRLF; any
  // difference drops the sentence without a reply.
  const size_t star = text.find('*');
  if (star != std::string::npos) {
    const std::string body = text.substr(0, star);
    if (sentence_text(body.c_str()) != text + "\r\n") return;
    text = body;
  }
  // The number must follow the prefix directly and be decimal. A sentence that carries fields
  // needs a comma right after the number, or it is ignored.
  if (text.rfind(kSentencePrefix, 0) != 0) return;
  const char* fields = text.c_str() + std::strlen(kSentencePrefix);
  char* end = nullptr;
  const long number = std::strtol(fields, &end, 10);
  if (end == fields) return;
  if (number == kSentenceBinaryOn) {
    binary_on_ = true;
  } else if (number == kSentenceBinaryOff) {
    binary_on_ = false;
  } else if (number == kSentenceParamLine && *end == ',') {
    const std::string reply = store_.line_sentence(end + 1);
    const std::string sentence = sentence_text(reply.c_str());
    answer_item(port, Bytes(sentence.begin(), sentence.end()), kNoDelay);
  } else if (number == kSentenceRestartOrTest && *end == ',') {
    // The mode's text is not checked for digits; valid_restart_mode alone decides, and an invalid
    // mode is ignored without a reply.
    const long mode = std::strtol(end + 1, nullptr, 10);
    if (valid_restart_mode(mode)) start_restart(static_cast<int>(mode));
  } else if (number == kSentenceRemoteCommand && *end == ',') {
    module_command(end + 1);
  }
}

// silent_sub below zero silences every use of the command; otherwise only payloads with a matching
// second byte. Silence on command 27, sub 16, for example, mutes file block reads only.
bool SimUnit::silenced(const uint8_t* p, int n) const {
  const Faults& f = d_.faults;
  if (f.silent_command != p[0]) return false;
  return f.silent_sub < 0 || (n > 1 && p[1] == f.silent_sub);
}

// Checks run in this order: silence (no answer), binary gate (counted, no answer), refuse fault
// (refused ack), then the handler.
void SimUnit::handle_command(SimPort& port, const uint8_t* p, int n) {
  if (silenced(p, n)) return;
  if (d_.binary_gate && !binary_on_) {
    ++counters_.gated;
    return;
  }
  const int refuse = d_.faults.refuse_command;
  if (refuse == kRefuseAll || refuse == p[0]) {
    ack(port, p[0], kAckRefused);
    return;
  }
  obey(port, p, n);
}

// The table is searched in order for the first byte; an unlisted code is logged and answered with
// kAckUnknown.
void SimUnit::obey(SimPort& port, const uint8_t* p, int n) {
  using Handler = void (SimUnit::*)(SimPort&, const uint8_t*, int);
  struct Entry {
    uint8_t code;
    Handler run;
  };
  static constexpr Entry kCommands[] = {
      {kCmdPoll, &SimUnit::cmd_poll},
      {kCmdDataOutput, &SimUnit::cmd_output},
      {kCmdIdentity, &SimUnit::cmd_identity},
      {kCmdStatusItem, &SimUnit::cmd_status_item},
      {kCmdSetClock, &SimUnit::cmd_set_clock},
      {kCmdRestart, &SimUnit::cmd_restart},
      {kCmdRead, &SimUnit::cmd_read},
      {kCmdService, &SimUnit::cmd_service},
      {kCmdConfigImage, &SimUnit::cmd_config_image},
      {kCmdParamBlock, &SimUnit::cmd_param_block},
      {kCmdUdpOutputLine, &SimUnit::cmd_output_line},
      {kCmdFile, &SimUnit::cmd_file},
      {kCmdHardware, &SimUnit::cmd_hardware},
  };
  for (const Entry& e : kCommands) {
    if (e.code == p[0]) {
      (this->*e.run)(port, p, n);
      return;
    }
  }
  log("command " + std::to_string(p[0]) + " is not simulated: refused");
  ack(port, p[0], kAckUnknown);
}

// Commands ------------------------------------------------------------------

void SimUnit::cmd_poll(SimPort& port, const uint8_t* p, int n) {
  // Answers a fresh telegram of the first channel whose slot equals p[1]; no such slot, or no slot
  // byte, means no answer.
  if (n < 2) return;
  for (const Channel& ch : d_.channels) {
    if (ch.slot != p[1]) continue;
    answer_item(port, telegram(ch), kNoDelay);
    return;
  }
}

// Only p[3] is read. Turning output on when it is already on leaves the schedule alone; from off,
// every channel's first telegram falls one interval later, so no backlog bursts out.
void SimUnit::cmd_output(SimPort&, const uint8_t* p, int n) {
  if (n < 4) return;
  if (p[3] == kOutputOff) output_on_ = false;
  if (p[3] == kOutputOn && !output_on_) {
    output_on_ = true;
    for (size_t i = 0; i < d_.channels.size(); ++i)
      next_telegram_ms_[i] = now() + d_.channels[i].interval_ms;
  }
}

void SimUnit::cmd_identity(SimPort& port, const uint8_t*, int) {
  answer(port, kKindIdentity, identity_payload(d_));
}

// p[1] names the item; described values take precedence over the built-in ones, through
// status_item.
void SimUnit::cmd_status_item(SimPort& port, const uint8_t* p, int n) {
  if (n < 2) return;
  answer(port, kKindData, status_payload(p[1], status_item(p[1])));
}

// Needs the code, one byte and big-endian seconds at bytes 2..5. The logged step compares unit
// time before and after: 1000 s set to 990 s gives −10 and the code 502.
void SimUnit::cmd_set_clock(SimPort& port, const uint8_t* p, int n) {
  if (n < 6) {
    ack(port, p[0], kAckRefused);
    return;
  }
  const int64_t before = live().unit_time;
  ByteReader seconds(p, static_cast<size_t>(n));
  // The offset is taken against the host calendar, so the set time then runs with it.
  clock_offset_s_ = static_cast<int64_t>(seconds.seek(2).be32()) - clock_.calendar_seconds();
  const int64_t step =
      std::clamp<int64_t>(live().unit_time - before, -kClockStepLogged, kClockStepLogged);
  log_event(kEventClockSet,
            static_cast<uint16_t>(step < 0 ? step + kClockStepNegativeOffset : step));
  ack(port, p[0], 0);
}

// Needs the guard byte and a valid mode; nothing is answered either way, and the unit then goes
// quiet.
void SimUnit::cmd_restart(SimPort&, const uint8_t* p, int n) {
  if (n < 3 || p[1] != kRestartGuard || !valid_restart_mode(p[2])) return;
  start_restart(p[2]);
}

// Subs up to kReadEventBlockLast are event blocks; a block at or beyond event_blocks() answers
// with no entries. p[2] defaults to 0.
void SimUnit::cmd_read(SimPort& port, const uint8_t* p, int n) {
  if (n < 2) {
    ack(port, p[0], kAckRefused);
    return;
  }
  const int sub = p[1];
  if (sub <= kReadEventBlockLast) {
    const std::vector<Event> entries = sub < event_blocks() ? events_[sub] : std::vector<Event>{};
    Bytes payload = event_block_payload(sub, entries, n > 2 ? p[2] : 0);
    // The wrong_block fault puts sub + 1 into payload byte 1, so reading block 2 answers with 3
    // there.
    if (sub == d_.faults.wrong_block) payload[1] = static_cast<uint8_t>(sub + 1);
    answer(port, kKindData, payload);
  } else if (sub == kReadHwErrors) {
    answer(port, kKindData, word_block_payload(sub, d_.hw_errors.data(), kHwErrorWords));
  } else if (sub == kReadSavedWords) {
    answer(port, kKindData, word_block_payload(sub, d_.saved_data.data(), kSavedWords));
  } else if (sub == kReadSnoop) {
    snoop_answer(port, p, n);
  } else if (sub >= kReadInfoPage0 && sub <= kReadInfoPage3) {
    answer(port, kKindData, page_payload(d_, sub, live()));
  } else if (sub == kReadChannelCounters) {
    read_channel_status(port);
  } else if (sub == kReadPpsInfo) {
    read_pps(port);
  } else {
    log("read " + std::to_string(sub) + " is not simulated: refused");
    ack(port, p[0], kAckUnknown);
  }
}

void SimUnit::cmd_config_image(SimPort& port, const uint8_t*, int) {
  answer(port, kKindData, config_image_payload(d_));
}

// A missing block number, or a block param_block_payload leaves empty, is refused.
void SimUnit::cmd_param_block(SimPort& port, const uint8_t* p, int n) {
  const Bytes payload = n < 2 ? Bytes{} : param_block_payload(d_, p[1]);
  if (payload.empty()) {
    ack(port, p[0], kAckRefused);
    return;
  }
  answer(port, kKindData, payload);
}

// Command 19: "UDPn <port> <a.b.c.d> DAZOZA <interval> <token> <var>[W|L|D] ...".
// The unit sends that line's telegrams as datagrams, to loopback addresses
// only: any other address is refused.
void SimUnit::cmd_output_line(SimPort& port, const uint8_t* p, int n) {
  // strnlen bounds the text to the n − 1 bytes after the command code, so an unterminated payload
  // is still read within the frame.
  const char* text = reinterpret_cast<const char*>(p + 1);
  const std::string line(text, strnlen(text, static_cast<size_t>(n - 1)));
  std::istringstream in(line);
  std::string keyword, address, protocol;
  long line_port = 0, interval = 0, token = 0;
  in >> keyword >> line_port >> address >> protocol >> interval >> token;
  OutputLine out;
  out.text = line;
  unsigned a[4] = {};
  char tail = 0;
  const bool dotted =
      std::sscanf(address.c_str(), "%3u.%3u.%3u.%3u%c", &a[0], &a[1], &a[2], &a[3], &tail) == 4 &&
      a[0] <= 255 && a[1] <= 255 && a[2] <= 255 && a[3] <= 255;
  // The stream must still be good after all six fields; a missing or non-numeric field fails here.
  bool good = in && keyword.rfind("UDP", 0) == 0 && protocol == "DAZOZA" && dotted &&
              line_port > 0 && line_port <= 65535 && interval >= 0 && interval <= kIntervalMaxMs &&
              token >= 0 && token <= 255;
  int bytes = 0;
  // A variable is 0..499 with an optional suffix: W gives type 1, L type 2, D type 7, anything
  // else type 3. "12W 40 7D" thus gives types 1, 3 and 7.
  for (std::string word; good && in >> word;) {
    ChannelVar v;
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 10);
    good = end != word.c_str() && number >= 0 && number < 500 &&
           out.channel.vars.size() < kChannelVarsMax;
    v.number = static_cast<int>(number);
    v.type = *end == 'W' ? 1 : *end == 'L' ? 2 : *end == 'D' ? 7 : 3;
    bytes += value_type_bytes(v.type);
    out.channel.vars.push_back(v);
  }
  // A line needs at least one variable, and their byte total must fit in one frame.
  good = good && !out.channel.vars.empty() && bytes <= kDazozaBytesMax;
  // On refusal the earlier output line, if any, stays as it was; output_line_ is replaced only
  // below.
  if (!good || a[0] != kLoopbackFirstOctet) {
    log("output line refused (loopback DAZOZA lines only): " + line);
    ack(port, p[0], kAckRefused);
    return;
  }
  const uint8_t octets[4] = {static_cast<uint8_t>(a[0]), static_cast<uint8_t>(a[1]),
                             static_cast<uint8_t>(a[2]), static_cast<uint8_t>(a[3])};
  // The octets are stored in a.b.c.d order as they appear in memory.
  std::memcpy(&out.address, octets, sizeof out.address);
  out.port = static_cast<int>(line_port);
  out.channel.token = static_cast<int>(token);
  out.channel.interval_ms = static_cast<int>(interval);
  // Replaces any earlier line. An interval of 0 is accepted, but send_output_line never sends such
  // a line.
  output_line_ = out;
  next_line_ms_ = now() + out.channel.interval_ms;
  log("output line defined: " + line);
  ack(port, p[0], 0);
}

// Several subs share one handler, which tells them apart by p[1]; a payload without a sub is
// logged as −1.
void SimUnit::cmd_hardware(SimPort& port, const uint8_t* p, int n) {
  using Handler = void (SimUnit::*)(SimPort&, const uint8_t*, int);
  struct Entry {
    uint8_t sub;
    Handler run;
  };
  static constexpr Entry kRecords[] = {
      {kHwBoardRecord, &SimUnit::hw_production_record},
      {kHwSystemConfig, &SimUnit::hw_production_record},
      {kHwSensorRecord, &SimUnit::hw_production_record},
      {kHwSetupStep6, &SimUnit::hw_production_record},
      {kHwSetupStep7, &SimUnit::hw_production_record},
      {kHwBoardMeasure, &SimUnit::cmd_board_measure},
      {kHwMemoryWord, &SimUnit::hw_service_record},
      {kHwTaskInfo, &SimUnit::hw_service_record},
      {kHwStackInfo, &SimUnit::hw_service_record},
  };
  for (const Entry& e : kRecords) {
    if (n > 1 && e.sub == p[1]) {
      (this->*e.run)(port, p, n);
      return;
    }
  }
  log("hardware record " + std::to_string(n > 1 ? p[1] : -1) + " is not simulated: refused");
  ack(port, p[0], kAckUnknown);
}

// Open, read and close are handled here; every other sub goes to the store's write path.
void SimUnit::cmd_file(SimPort& port, const uint8_t* p, int n) {
  const FileRequest r = decode_file_request(p, n);
  if (r.sub == kFileOpenRead) {
    file_open(port, r.name);
  } else if (r.sub == kFileReadBlock) {
    file_read(port);
  } else if (r.sub == kFileCloseRead) {
    // Close acks 0 even when nothing was open.
    read_ = OpenRead{};
    ack(port, kCmdFile, 0);
  } else {
    file_reply(port, store_.write_request(p, n));
  }
}

// A reply with answer unset is dropped. status_first broadcasts the status word before the ack,
// and the reply's own delay applies.
void SimUnit::file_reply(SimPort& port, const FileReply& r) {
  if (!r.answer) return;
  if (r.status_first) send_status_message();
  answer(port, kKindAck, Bytes{r.status, kCmdFile}, r.delay_ms);
}

// 27/15. A file written to the unit is served in place of a described one
// of the same name.
void SimUnit::file_open(SimPort& port, const std::string& name) {
  // The previous read is dropped first, so a failed open leaves nothing open. Files written to the
  // unit are checked before described ones.
  read_ = OpenRead{};
  if (const auto kept = store_.files().find(name); kept != store_.files().end()) {
    read_ = OpenRead{name, kept->second, 0, 0};
    ack(port, kCmdFile, 0);
    return;
  }
  for (const StoredFile& f : d_.files) {
    if (f.name != name) continue;
    std::ifstream in(f.path, std::ios::binary);
    // One byte more than the limit is requested. Only a read that reaches end of file with at most
    // kStoredFileMax bytes is served; a larger or unreadable file stops the search and is refused,
    // and later entries with that name are not tried.
    Bytes data(kStoredFileMax + 1);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));
    if (!in.eof() || data.size() > kStoredFileMax) break;
    read_ = OpenRead{name, std::move(data), 0, 0};
    ack(port, kCmdFile, 0);
    return;
  }
  log("no file '" + name + "' to open");
  ack(port, kCmdFile, kAckRefused);
}

// 27/16: the next block; at the end an answer without data.
void SimUnit::file_read(SimPort& port) {
  // With no file open, refused. Once file_silence_after answers are given, later reads get no
  // answer at all.
  if (read_.name.empty()) {
    ack(port, kCmdFile, kAckRefused);
    return;
  }
  const int silence = d_.faults.file_silence_after;
  if (silence >= 0 && read_.answers >= silence) return;
  ++read_.answers;
  // A 1000-byte file with blocks of 256 answers 256, 256, 256 and 232 bytes, then 0 bytes for
  // every later read.
  const size_t take = std::min(read_.data.size() - read_.pos, static_cast<size_t>(d_.file_block));
  const std::span<const uint8_t> block(read_.data.data() + read_.pos, take);
  read_.pos += take;
  answer(port, kKindData, file_read_answer(block));
}

void SimUnit::cmd_service(SimPort& port, const uint8_t* p, int n) {
  // The order letter is p[2]; a known letter runs its handler, and an unknown one is logged and
  // answered with kAckUnknown.
  if (n < 3 || p[1] != kServiceGuard) return;  // without the guard the unit stays deaf
  using Handler = void (SimUnit::*)(SimPort&, const uint8_t*, int);
  struct Entry {
    uint8_t letter;
    Handler run;
  };
  static constexpr Entry kLetters[] = {
      {kSvcAnnounce, &SimUnit::svc_announce},
      {kSvcAuxAddress, &SimUnit::svc_aux_address},
      {kSvcBaud, &SimUnit::svc_baud},
      {kSvcVerboseMask, &SimUnit::svc_verbose},
      {kSvcClearEvents, &SimUnit::svc_clear_events},
      {kSvcClearEvent, &SimUnit::svc_clear_event},
      {kSvcVirginize, &SimUnit::svc_virginize},
      {kSvcClearStarts, &SimUnit::svc_clear_starts},
      {kSvcGyroInfo, &SimUnit::svc_gyro_info},
      {kSvcCountStart, &SimUnit::svc_count_start},
      {kSvcCountReport, &SimUnit::svc_count_report},
      {kSvcAnalogSelfTest, &SimUnit::svc_analog_test},
      {kSvcAnalogSequence, &SimUnit::svc_analog_sequence},
  };
  for (const Entry& e : kLetters) {
    if (e.letter == p[2]) {
      (this->*e.run)(port, p, n);
      return;
    }
  }
  log(std::string("service order '") + static_cast<char>(p[2]) + "' is not simulated: refused");
  ack(port, p[0], kAckUnknown);
}

// Sent through the delay queue when announce_delay_ms is set.
void SimUnit::svc_announce(SimPort& port, const uint8_t*, int) {
  answer(port, kKindData, welcome_payload(d_, live()), d_.announce_delay_ms);
}

// The address is only staged; finish_restart applies it at the next restart.
void SimUnit::svc_aux_address(SimPort& port, const uint8_t* p, int n) {
  if (n < 4 || p[3] > kAuxAddressMax) {
    ack(port, p[0], kAckRefused);
    return;
  }
  next_aux_address_ = p[3];
  log("auxiliary address " + std::to_string(next_aux_address_) + " from the next restart");
  ack(port, p[0], 0);
}

// No ack either way, and any other factor is ignored. With strict_line, the tool must follow at
// the new baud or line_matches drops its bytes.
void SimUnit::svc_baud(SimPort&, const uint8_t* p, int n) {
  if (n < 4 || (p[3] != 1 && p[3] != 2 && p[3] != 4 && p[3] != 8)) return;
  baud_ = p[3] * kBaudStep;
  log("serial line now " + std::to_string(baud_) + " baud");
}

void SimUnit::svc_verbose(SimPort& port, const uint8_t* p, int n) {
  if (n < 4) {
    ack(port, p[0], kAckRefused);
    return;
  }
  verbose_mask_ = p[3];
  ack(port, p[0], 0);
}

void SimUnit::svc_clear_events(SimPort& port, const uint8_t* p, int) {
  for (auto& block : events_) block.clear();
  ack(port, p[0], 0);
}

// p[3] must name a block below kEventBlocks.
void SimUnit::svc_clear_event(SimPort& port, const uint8_t* p, int n) {
  if (n < 4 || p[3] >= kEventBlocks) {
    ack(port, p[0], kAckRefused);
    return;
  }
  events_[p[3]].clear();
  ack(port, p[0], 0);
}

// Clears events, starts and run time, the last by zeroing the base and restarting the run clock,
// plus the first three sensor serial numbers.
void SimUnit::svc_virginize(SimPort& port, const uint8_t* p, int) {
  for (auto& block : events_) block.clear();
  starts_ = 0;
  d_.run_time = 0;
  run_start_ms_ = now();
  for (int i = 0; i < 3; ++i) d_.sensors[i].serial = 0;  // gyro serial numbers
  ack(port, p[0], 0);
}

void SimUnit::svc_clear_starts(SimPort& port, const uint8_t* p, int) {
  starts_ = 0;
  ack(port, p[0], 0);
}

// A described item always wins over the built-in value. The net counter is the time since
// construction divided by kNetCounterStepMs.
uint32_t SimUnit::status_item(int item) const {
  if (auto it = d_.status_items.find(item); it != d_.status_items.end()) return it->second;
  switch (item) {
    case kStatusWordItem:
      return status_word_;
    case kStartsItem:
      return starts_;
    case kRunTimeItem:
      return live().run_time;
    case kNetCounterItem:
      return static_cast<uint32_t>((now() - start_ms_) / kNetCounterStepMs);
    case kHwErrorFlagItem:
      for (int w = 0; w < kHwFlagWords; ++w)
        if (d_.hw_errors[w] != 0 && d_.hw_errors[w] != kHwWordUnused) return 1;
      return 0;
    default:
      return 0;
  }
}

// IMU units use their own block count and block length.
int SimUnit::event_blocks() const { return is_imu(d_) ? kImuEventBlocks : kEventBlocks; }
int SimUnit::events_kept() const { return is_imu(d_) ? kImuEventsPerBlock : kEventsPerBlock; }

// The new entry is numbered one above the newest, 1 in an empty block; the uint16_t wraps from
// 65535 to 0. Inserting at the front keeps newest first, and the trim drops the oldest.
void SimUnit::log_event(int block, uint16_t code) {
  auto& entries = events_[block];
  const uint16_t number = entries.empty() ? 1 : static_cast<uint16_t>(entries.front().number + 1);
  entries.insert(entries.begin(), Event{static_cast<uint32_t>(live().unit_time), code, number});
  if (entries.size() > static_cast<size_t>(events_kept())) entries.resize(events_kept());
}

// Output --------------------------------------------------------------------

Bytes SimUnit::frame(uint8_t kind, const Bytes& payload) { return builder_->build(kind, payload); }

// An ack payload is status first, then the command code.
void SimUnit::ack(SimPort& port, uint8_t code, uint8_t status) {
  answer(port, kKindAck, Bytes{status, code});
}

// An answer meets the drop and delay faults before it leaves.
void SimUnit::answer(SimPort& port, uint8_t kind, const Bytes& payload, int delay_ms) {
  answer_item(port, frame(kind, payload), delay_ms);
}

// An empty item, such as a failed build, is not counted. Every other item counts toward
// drop_every, dropped ones too: with drop 3, the 3rd, 6th, 9th… answers are lost.
void SimUnit::answer_item(SimPort& port, Bytes item, int delay_ms) {
  if (item.empty()) return;
  ++counters_.answers;
  const int drop = d_.faults.drop_every;
  if (drop > 0 && counters_.answers % drop == 0) {
    ++counters_.lost;
    return;
  }
  // The fault's delay adds to the requested one. An item goes out at once only with no delay and
  // nothing queued, so it cannot overtake a queued answer.
  const int delay = delay_ms + d_.faults.delay_ms;
  if (delay == kNoDelay && delayed_.empty()) {
    send_item(port, std::move(item));
    return;
  }
  // A full queue loses the answer rather than sending it early.
  if (delayed_.size() >= kDelayQueueMax) {
    ++counters_.lost;
    return;
  }
  // Answers leave in the order they were made, however their delays differ.
  const int64_t due = std::max(now() + delay, delayed_.empty() ? 0 : delayed_.back().due_ms);
  // With the last queued answer due at 1300 ms, a new one made at 1000 ms with 100 ms delay is due
  // at 1300, not 1100.
  delayed_.push_back({due, &port, std::move(item)});
}

uint32_t SimUnit::next_random() {
  random_state_ = random_state_ * kRandomMultiplier + kRandomIncrement;
  return random_state_ >> 8;
}

// Every n-th checked item leaves with a wrong check: the sum byte of a frame,
// the two hexadecimal digits of a sentence.
void SimUnit::spoil_check(Bytes& item) {
  const int every = d_.faults.bad_checksum_every;
  const bool sentence = item.front() == '$';
  const auto star = std::find(item.begin(), item.end(), '*');
  if (sentence && (star == item.end() || item.end() - star < 3)) return;
  if (++checked_items_ % static_cast<uint32_t>(every) != 0) return;
  if (!sentence) {
    item.back() = static_cast<uint8_t>(item.back() + 1);
    return;
  }
  // The sentence digits are XORed with 0x5A: "*3F" becomes "*65".
  const uint8_t wrong = static_cast<uint8_t>(
      std::strtol(std::string(star + 1, star + 3).c_str(), nullptr, 16) ^ 0x5A);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", wrong);
  star[1] = static_cast<uint8_t>(hex[0]);
  star[2] = static_cast<uint8_t>(hex[1]);
}

// The state is checked again at send time, so queued answers that come due while the unit is
// silent, restarting or line-mismatched are dropped. Garbage goes in front after spoiling, so it
// does not shift the spoiled byte.
void SimUnit::send_item(SimPort& port, Bytes item) {
  if (d_.faults.silent || restarting_ || item.empty() || !line_matches(port)) return;
  if (d_.faults.bad_checksum_every > 0) spoil_check(item);
  if (d_.faults.garbage > 0) {
    Bytes noise;
    for (int i = 0; i < d_.faults.garbage; ++i)
      noise.push_back(kGarbageBytes[next_random() % sizeof kGarbageBytes]);
    item.insert(item.begin(), noise.begin(), noise.end());
  }
  // Counted only when the port accepts the bytes.
  if (port.send(item.data(), static_cast<int>(item.size()))) ++counters_.items;
}

// Only ports that have a peer receive broadcasts.
void SimUnit::broadcast(const Bytes& item) {
  for (Reader& r : readers_)
    if (r.port->has_peer()) send_item(*r.port, item);
}

// Running -------------------------------------------------------------------

void SimUnit::start_restart(int mode) {
  log("restart in mode " + std::to_string(mode) + ", silent for " +
      std::to_string(d_.restart_silence_ms) + " ms");
  log_event(kEventLastStop, 0);
  restarting_ = true;
  restart_mode_ = mode;
  restart_end_ms_ = now() + d_.restart_silence_ms;
  delayed_.clear();
  for (Reader& r : readers_) r.rx.state = 0;
}

// Replaces the mode bits and turns output on. The auxiliary address callback fires only on a
// change. Status and telegram schedules restart from now before the welcome goes to every port
// with a peer.
void SimUnit::finish_restart() {
  restarting_ = false;
  ++starts_;
  ++counters_.restarts;
  status_word_ = (status_word_ & ~kModeBits) | mode_bits(restart_mode_);
  output_on_ = true;
  log_event(kEventStartupOk, static_cast<uint16_t>(mode_bits(restart_mode_) | kStartupWarm));
  if (next_aux_address_ != aux_address_) {
    aux_address_ = next_aux_address_;
    if (on_address_change) on_address_change(aux_address_);
  }
  log("back after the restart");
  next_status_ms_ = now() + d_.status_interval_ms;
  for (size_t i = 0; i < d_.channels.size(); ++i)
    next_telegram_ms_[i] = now() + d_.channels[i].interval_ms;
  broadcast(frame(kKindData, welcome_payload(d_, live())));
}

void SimUnit::send_status_message() {
  broadcast(frame(kKindData, status_payload(kStatusWordItem, status_word_)));
}

// The sequence grows with every telegram built, polled ones included.
Bytes SimUnit::telegram(const Channel& ch) {
  TelegramState s;
  s.elapsed_ms = now() - start_ms_;
  s.unit_time = live().unit_time;
  s.status_word = status_word_;
  s.serial = d_.serial;
  s.sequence = telegrams_sent_++;
  return telegram_bytes(catalogue_, ch, s, d_);
}

// A channel's telegram: to the channel's own destination; a UDP channel's,
// on a unit with a UDP port, to the address and port its configuration line
// names, sent from that port as a unit sends it (never to the tool's link
// port); any other on the unit's ports like every other item.
void SimUnit::deliver(const Channel& ch, const Bytes& item) {
  // An explicit destination comes first. An unaddressed UDP slot on a unit with a datagram port
  // takes the configuration's destination, which may have port 0 and then sends nothing; any other
  // unaddressed channel is broadcast.
  UdpDestination to{ch.to_address, ch.to_port};
  if (to.port == 0 && is_udp_slot(ch.slot) && has_datagram_port()) to = configured_destination(ch.slot);
  else if (to.port == 0) {
    broadcast(item);
    return;
  }
  if (d_.faults.silent || item.empty() || to.port == 0) return;
  // Only the first reader whose send_to accepts sends the telegram.
  for (Reader& r : readers_) {
    if (r.port->send_to(to.address, to.port, item.data(), static_cast<int>(item.size()))) {
      ++counters_.items;
      return;
    }
  }
}

bool SimUnit::has_datagram_port() const {
  return std::any_of(readers_.begin(), readers_.end(),
                     [](const Reader& r) { return r.port->datagrams(); });
}

// The unit's configuration file as it holds it now: the one written to it,
// else the described one (read once).
const Bytes& SimUnit::configuration() {
  // A written file wins. The described one is read once and kept, even when empty; with several
  // described entries of that name the last one read stays, at most kStoredFileMax bytes.
  if (const auto kept = store_.files().find(kConfigFileName); kept != store_.files().end())
    return kept->second;
  if (!described_config_) {
    described_config_ = Bytes{};
    for (const StoredFile& f : d_.files) {
      if (f.name != kConfigFileName) continue;
      std::ifstream in(f.path, std::ios::binary);
      Bytes data(kStoredFileMax);
      in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
      data.resize(static_cast<size_t>(in.gcount()));
      described_config_ = std::move(data);
    }
  }
  return *described_config_;
}

// "UDP<n> <port> <a.b.c.d> ..." of the configuration for slot 8 + n; no
// port (nothing sent) without such a line or for an address off loopback.
UdpDestination SimUnit::configured_destination(int slot) {
  // The lines are parsed again only when the file's bytes differ from the copy parsed last time.
  // The slot must lie in the UDP range, which deliver checks with is_udp_slot.
  const Bytes& file = configuration();
  if (file.size() != destinations_of_.size() ||
      !std::equal(file.begin(), file.end(), destinations_of_.begin())) {
    destinations_of_ = file;
    destinations_ = udp_destinations(std::string(file.begin(), file.end()));
  }
  return destinations_[static_cast<size_t>(slot - kFirstUdpSlot)];
}

// A status message and an event message after every n-th streamed telegram,
// on the telegram's way, as a unit's unasked messages meet its data.
void SimUnit::mix_messages(const Channel& ch) {
  // Counts streamed telegrams only, not polled ones. With mix_messages 5, the 5th, 10th… telegrams
  // are followed by the status word and a startup-event item carrying the unit time, sent to the
  // same destination.
  if (d_.mix_messages <= 0 || ++telegrams_streamed_ % d_.mix_messages != 0) return;
  deliver(ch, frame(kKindData, status_payload(kStatusWordItem, status_word_)));
  deliver(ch, frame(kKindData, status_payload(kStatusEventBase + kEventStartupOk,
                                              static_cast<uint32_t>(live().unit_time))));
}

// A channel with interval 0 is never streamed. The due time moves by one interval to keep the
// cadence, but a unit behind by more than one interval starts again from now: interval 100, due
// 1000, now 1030 gives 1100; now 1250 gives 1350.
void SimUnit::send_telegrams() {
  for (size_t i = 0; i < d_.channels.size(); ++i) {
    const Channel& ch = d_.channels[i];
    if (ch.interval_ms == 0 || now() < next_telegram_ms_[i]) continue;
    next_telegram_ms_[i] += ch.interval_ms;
    if (next_telegram_ms_[i] <= now()) next_telegram_ms_[i] = now() + ch.interval_ms;
    deliver(ch, telegram(ch));
    mix_messages(ch);
  }
}

// Unlike channels, the next due time counts from now. The telegram goes through the first reader
// that accepts it.
void SimUnit::send_output_line() {
  if (!output_line_ || output_line_->channel.interval_ms == 0 || now() < next_line_ms_) return;
  next_line_ms_ = now() + output_line_->channel.interval_ms;
  const Bytes item = telegram(output_line_->channel);
  for (Reader& r : readers_) {
    if (r.port->send_to(output_line_->address, output_line_->port, item.data(),
                        static_cast<int>(item.size()))) {
      ++counters_.items;
      return;
    }
  }
}

// While restarting, only the monitor runs. Delayed answers leave before the status message and
// telegrams made in the same tick.
void SimUnit::tick() {
  monitor_tick();
  if (restarting_ && now() >= restart_end_ms_) finish_restart();
  if (restarting_) return;
  while (!delayed_.empty() && delayed_.front().due_ms <= now()) {
    Delayed next = std::move(delayed_.front());
    delayed_.pop_front();
    send_item(*next.port, std::move(next.item));
  }
  if (d_.status_interval_ms > 0 && now() >= next_status_ms_) {
    next_status_ms_ = now() + d_.status_interval_ms;
    send_status_message();
  }
  if (output_on_) send_telegrams();
  if (output_on_ && !d_.faults.silent) send_output_line();
  module_tick();
}

// The result lies between 0 and cap: with cap 1000 and a telegram due in 40 ms it is 40, and
// anything overdue gives 0.
int SimUnit::due_in_ms(int cap) const {
  int64_t due = now() + cap;
  if (restarting_) due = std::min(due, restart_end_ms_);
  if (svc_.monitor) due = std::min(due, std::min(svc_.next_greeting_ms, svc_.monitor_end_ms));
  if (!delayed_.empty()) due = std::min(due, delayed_.front().due_ms);
  if (d_.status_interval_ms > 0) due = std::min(due, next_status_ms_);
  due = std::min(due, module_due_ms());
  for (size_t i = 0; output_on_ && i < d_.channels.size(); ++i)
    if (d_.channels[i].interval_ms > 0) due = std::min(due, next_telegram_ms_[i]);
  if (output_on_ && output_line_ && output_line_->channel.interval_ms > 0)
    due = std::min(due, next_line_ms_);
  return static_cast<int>(std::clamp<int64_t>(due - now(), 0, cap));
}

}  // namespace vorn::sim
