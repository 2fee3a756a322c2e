// Sending command frames and sentences and judging the answers (see
// exchange.h).
#include "protocol/exchange.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "console/console.h"
#include "protocol/answer_wait.h"

namespace vorn {
namespace {

using namespace cat;

constexpr int64_t kMsPerSecond = 1000;

// Waits up to rounds pauses of 10 ms for the first byte of an answer; a
// pause ends early when input arrives.
void wait_first_byte(UnitLink& link, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    if (link_available(link) != 0) return;
    pause_for_input(link, kFirstBytePauseMs);
  }
}

// The size of a wait; the most negative int counts as the largest.
int magnitude(int wait) {
  if (wait >= 0) return wait;
  return wait == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -wait;
}

void clear_head(RxFrame& answer) { answer[0] = answer[1] = answer[2] = 0; }

uint8_t sentence_checksum(const char* text) {
  uint8_t sum = 0;
  if (text[0] == 0) return sum;
  for (const char* p = text + 1; *p; ++p) sum ^= static_cast<uint8_t>(*p);
  return sum;
}

// The one place a command frame is laid out: "C", the length, the payload.
CommandFrame command_frame_of(const uint8_t* payload, size_t size) {
  CommandFrame f;
  const size_t n = std::min(size, static_cast<size_t>(kCommandPayloadMax));
  f.bytes[0] = kKindCommand;
  f.bytes[1] = static_cast<uint8_t>(n);
  std::copy_n(payload, n, f.bytes + 2);
  return f;
}

// Whether an item that the unit also sends of its own accord answers a
// command of this code: a status item answers command 9, a telegram the poll
// (1), and the welcome (or its text form) the announce of the service
// command.
bool message_answers(const RxFrame& item, uint8_t code) {
  if (item[0] == kKindQ || item[0] == kKindQLower) return code == kCmdPoll;
  const uint8_t answer_code = payload_byte(item, 0);
  return answer_code == code || (code == kCmdService && answer_code != kAnswerStatus);
}

}  // namespace

CommandFrame command_frame(std::initializer_list<uint8_t> payload) {
  return command_frame_of(payload.begin(), payload.size());
}

CommandFrame command_frame_bytes(const std::vector<uint8_t>& payload) {
  return command_frame_of(payload.data(), payload.size());
}

int send_frame(UnitLink& link, CommandFrame& frame) {
  const int n = frame.bytes[1];
  if (n < 1 || n > kCommandPayloadMax) return -1;
  unsigned sum = 0;
  for (int i = 0; i < n; ++i) sum += frame.bytes[2 + i];
  frame.bytes[2 + n] = static_cast<uint8_t>(sum);
  link_write(link, frame.bytes, n + 3);
  return n + 3;
}

// The answer to a command frame is the first binary frame that the unit did
// not send of its own accord, or one of its messages that answers the code.
int exchange_frame(ProtocolContext& ctx, CommandFrame& frame, int wait, RxFrame& answer) {
  const uint8_t code = frame.bytes[2];
  const AnswerTest its_answer = [code](int result, const RxFrame& item) {
    return result == kRxBinary && (!is_unasked_item(result, item) || message_answers(item, code));
  };
  return exchange_answer(ctx, frame, wait, its_answer, answer);
}

int exchange_answer(ProtocolContext& ctx, CommandFrame& frame, int wait,
                    const AnswerTest& its_answer, RxFrame& answer) {
  if (wait >= 0) {
    send_frame(ctx.link, frame);
    if (wait == 0) return 0;
  }
  wait = std::min(magnitude(wait), kExchangeWaitMax);
  const int64_t begin_by = ctx.link.clock->monotonic_ms() + (wait > 1 ? wait * kMsPerSecond : 0);
  clear_head(answer);
  if (await_item_by(ctx, its_answer, kExchangeItemTries, begin_by, answer) != kRxBinary) return -1;
  if (answer[0] == kKindAck && (payload_byte(answer, 1) & kAckCodeMask) == frame.bytes[2])
    return payload_byte(answer, 0) == 0 ? 0 : -3;
  std::copy_n(answer.begin(), answer[1] + 3, ctx.last_answer);
  return 2;
}

int send_text(UnitLink& link, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  link_write(link, reinterpret_cast<const uint8_t*>(text), length);
  return length;
}

std::string sentence_text(const char* text) {
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sentence_checksum(text));
  return std::string(text) + tail;
}

int send_sentence(ProtocolContext& ctx, const char* text) {
  const std::string sentence = sentence_text(text);
  send_text(ctx.link, sentence.c_str());
  if (ctx.bind.console) console_print(*ctx.bind.console, " -> %s", sentence.c_str());
  return 0;
}

int exchange_sentence(ProtocolContext& ctx, const char* text, int wait, RxFrame& answer) {
  if (wait >= 0) {
    send_sentence(ctx, text);
    if (wait == 0) return 0;
  }
  wait = magnitude(wait);
  if (wait > 1) wait_first_byte(ctx.link, wait / kFirstBytePauseMs);
  clear_head(answer);
  if (rx_receive(ctx.rx, ctx.link, answer) != kRxDollarLine) return -1;
  return answer[1] == 'P' && answer[2] == 'Q' ? 0 : 2;
}

int set_unit_output(ProtocolContext& ctx, int on) {
  if (on == 0) ctx.output_value = kOutputOff;
  if (on == 1) ctx.output_value = kOutputOn;
  CommandFrame f = command_frame({kCmdDataOutput, 0, 0, ctx.output_value, 2});
  send_frame(ctx.link, f);
  pause_ms(ctx.link, ctx.bind.command_pause);
  link_purge(ctx.link);
  return on;
}

int64_t query_status_item(ProtocolContext& ctx, int item) {
  const uint8_t wanted = static_cast<uint8_t>(item);
  CommandFrame f = command_frame({kCmdStatusItem, wanted});
  const AnswerTest is_item = binary_answer(kKindData, -1, wanted);
  send_frame(ctx.link, f);
  RxFrame answer{};
  for (int round = 0; round < kExchangeItemTries; ++round) {
    const int result = await_item(ctx, is_item, 1, answer);
    if (result == kRxBinary) return payload_be32(answer, 2);
    if (result != kRxTimeout) continue;
    send_frame(ctx.link, f);
    round += kStatusTimeoutPenalty;
  }
  return -1;
}

int await_answer(ProtocolContext& ctx, CommandFrame& frame, uint8_t kind, uint8_t v0, uint8_t v1,
                 RxFrame& answer) {
  send_frame(ctx.link, frame);
  const int result = await_item(ctx, binary_answer(kind, v0, v1), kExchangeItemTries, answer);
  return result == kRxBinary ? 1 : 0;
}

}  // namespace vorn
