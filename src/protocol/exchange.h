// The command exchange: binary command frames and proprietary sentences sent
// to the unit, the wait for an answer and its judgement, and the helpers on
// top (data output off and on, one status item, describing an unasked frame,
// the idle listener of the main menu).
//
// ProtocolContext is the program-wide record of this layer. It refers to the
// link and the receiver state, holds last_answer and frame_text, and reaches
// the few values it shares with the rest of the program through
// ProtocolBindings, which the unit session binds to its options, its
// program-wide values and the unit record:
//
//   ProtocolContext ctx{link, rx, {&console, options.verbose, command_pause,
//                                  info.unit_status_word, info.unit_mode}};
//   ctx.on_unasked_frame = [&](const char* text, int code) { ... panel ... };
//   while (!key_poll(console)) rx_idle_poll(ctx);
//
// Tests make the same binding through their session stack; a null console
// echoes nothing.
//
// Invariants: a frame is only sent with a payload length of 1..249; payload
// bytes past an answer's length read as 0; every text written to frame_text
// is cut to its capacity; text from the unit is never used as a format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "link/unit_link.h"
#include "protocol/bytes.h"
#include "protocol/catalogue.h"
#include "protocol/receiver.h"

namespace vorn {

struct Console;

constexpr int kCommandPayloadMax = 249;
constexpr int kCommandFrameSize = 2 + kCommandPayloadMax + 1;  // kind, length, payload, sum
constexpr int kLastAnswerSize = 514;
constexpr int kFrameTextSize = 512;       // holds any received text line whole
constexpr int kFrameTextHexLimit = 80;    // hex dumps stop growing at this length
constexpr int kExchangeWaitMax = 3600;    // first-byte waits above an hour are cut
constexpr int kFirstBytePauseMs = 10;     // one round of the first-byte wait
constexpr int kExchangeItemTries = 5;     // answers to other requests one answer wait takes
constexpr int kStatusTimeoutPenalty = 3;  // extra rounds a status time-out costs
constexpr int kUnitModeUnknown = 5;

// Display codes of describe_frame.
constexpr int kDescribeNothing = 0;
constexpr int kDescribeMessage = 4;
constexpr int kDescribeStatus = 6;

struct CommandFrame {
  uint8_t bytes[kCommandFrameSize] = {};
};
// A command frame "C" with this payload (its first byte the command code).
// Payloads longer than kCommandPayloadMax are cut.
CommandFrame command_frame(std::initializer_list<uint8_t> payload);
// The same for a payload made at run time.
CommandFrame command_frame_bytes(const std::vector<uint8_t>& payload);

// What the exchange shares with the rest of the program.
struct ProtocolBindings {
  Console* console;            // the " -> " echo of sent sentences; null for none
  const int& verbose;          // options: describe acknowledgements too
  const int& command_pause;    // ms after set_unit_output: 200 serial, 50 UDP
  uint32_t& unit_status_word;  // unit record: last status word reported
  int& unit_mode;              // unit record: 0 normal, 1 abnormal, 2 calibration, 3 free run
};

struct IdleListener {
  RxFrame frame{};
  int reset_next = 0;
  int quiet_ms = 0;  // the listener's waits since its last byte, at most kIdleResetMs + 1
};
// Silence (the listener's own waits) after which it drops a partial item.
constexpr int kIdleResetMs = 1000;
// The longest single wait of the listener. Bytes and keys end it at once;
// the bound only keeps every wait finite, at a few wake-ups a second.
constexpr int kIdleWaitMaxMs = 250;

struct ProtocolContext {
  ProtocolContext(UnitLink& l, RxState& r, ProtocolBindings b) : link(l), rx(r), bind(b) {}
  ProtocolContext(const ProtocolContext&) = delete;
  ProtocolContext& operator=(const ProtocolContext&) = delete;

  UnitLink& link;
  RxState& rx;
  ProtocolBindings bind;
  // Takes what the idle listener found: describe_frame's text and code.
  std::function<void(const char* text, int code)> on_unasked_frame;
  // Takes every item an answer wait met that was not its answer (status and
  // event messages, data telegrams); unset, such items are dropped.
  std::function<void(int result, const RxFrame& item)> on_unasked_item;
  uint8_t last_answer[kLastAnswerSize] = {};
  char frame_text[kFrameTextSize] = {};
  uint8_t output_value = cat::kOutputOff;  // the data output byte last sent
  IdleListener idle;
};

// Fills in the sum and writes the frame with one link_write; answers n + 3,
// or -1 (nothing sent) for a payload length outside 1..249.
int send_frame(UnitLink& link, CommandFrame& frame);
// 0 acknowledged, -3 refused, -1 no binary answer, 2 another answer (copied
// to last_answer). wait 0 only sends; a negative wait only receives. What
// the unit sends unasked before the answer (status and event messages, data
// telegrams, lines) goes to on_unasked_item and never counts as the answer,
// unless it answers the frame's own code (a status item).
int exchange_frame(ProtocolContext& ctx, CommandFrame& frame, int wait, RxFrame& answer);
int send_text(UnitLink& link, const char* text);
// Adds "*", the checksum and CR LF, sends, echoes " -> <sentence>"; answers 0.
int send_sentence(ProtocolContext& ctx, const char* text);
// The sentence with its checksum and line end, as send_sentence sends it.
std::string sentence_text(const char* text);
// 0 a proprietary ("$PQ") sentence came back, 2 another "$" line, -1 nothing.
int exchange_sentence(ProtocolContext& ctx, const char* text, int wait, RxFrame& answer);
// Unit data output off (0) or on (1); then pause and purge. Answers on.
int set_unit_output(ProtocolContext& ctx, int on);
// The 32-bit value of a status item (0..0xFFFFFFFF), or -1.
int64_t query_status_item(ProtocolContext& ctx, int item);
// 1 when a binary frame of the kind with payload [0], [1] = v0, v1 arrives
// before a time-out or 5 answers to other requests (the unit's unasked
// messages pass uncounted); 0 otherwise.
int await_answer(ProtocolContext& ctx, CommandFrame& frame, uint8_t kind, uint8_t v0, uint8_t v1,
                 RxFrame& answer);
// Writes a short text about a received frame or line to frame_text and
// answers its display code (0, 4 or 6). Reads at most size bytes.
int describe_frame(ProtocolContext& ctx, const uint8_t* frame, size_t size);
inline int describe_frame(ProtocolContext& ctx, const RxFrame& frame) {
  return describe_frame(ctx, frame.data(), frame.size());
}
// One step of the main menu's idle listener: one byte taken, or, when none
// is there, a wait for a byte or a key (link_idle_wait, at most
// kIdleWaitMaxMs).
void rx_idle_poll(ProtocolContext& ctx);

// Payload byte i of a received binary frame; 0 past its length.
uint8_t payload_byte(const uint8_t* frame, size_t size, int i);
inline uint8_t payload_byte(const RxFrame& frame, int i) {
  return payload_byte(frame.data(), frame.size(), i);
}
// A reader over a received binary frame's payload: as many bytes as its
// length byte says, cut to the size bytes there are.
ByteReader payload_reader(const uint8_t* frame, size_t size);
inline ByteReader payload_reader(const RxFrame& frame) {
  return payload_reader(frame.data(), frame.size());
}
// The big-endian 32-bit number at payload [i..i+3] (missing bytes read as 0).
uint32_t payload_be32(const RxFrame& frame, int i);

}  // namespace vorn
