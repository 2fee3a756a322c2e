// The frame receiver: a byte-at-a-time state machine that cuts the unit's
// byte stream into binary answer frames, "$" and "M" text lines, TSS1
// telegrams, the fixed-size binary attitude frames and the echoed "JX"
// frames, checks what carries a check, and reports which item is complete.
// rx_receive polls it until an item completes or the link stays silent.
//
// RxState is the program-wide receiver record: the machine's state, its four
// error counters, forced_state_word, poll_limit and the bytes given back. It
// survives between calls, so one receive may finish an item that an earlier
// step began.
//
// An item whose format breaks gives back the bytes after its start byte:
// a binary frame failing its length or sum, a TSS1 telegram meeting a
// character its layout does not hold there, a 0x10 frame without its end, a
// CRC frame without its CRC, a second byte that is not its framing's, a text
// line meeting a "$" (which only starts sentences). They are read again,
// before any new byte, so a stray start byte costs only itself and the items
// it swallowed still come out. An item that began in given-back bytes is
// only a guess at their framing (its start may be a byte of a damaged
// frame's payload), so it gives back its bytes in the same way when a reset
// ends it, when an attitude frame's lead byte is not followed by the 0x90 at
// once, and, for a text line, when it meets a byte no sentence holds
// (outside 0x20..0x7E). Valid streams never give anything back.
//
// Each byte is counted once: a byte read again that starts nothing, and an
// item begun in given-back bytes that fails, count no error (the item that
// gave them back was counted). On UDP an item never continues into the next
// datagram: one left unfinished at a datagram's end is dropped and counted
// as a header error.
//
// Invariants: the write position never passes the limit of its framing
// (binary 251 bytes, text 451 with the zero, "JX" 254, the fixed frames their
// size), all within an RxFrame; every completed, dropped or failed item
// returns to state 0; the bytes given back never exceed kRxReplayCap, and a
// purge, open, attach or close of the link drops them with the rest of its
// input; nothing allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/unit_link.h"

namespace vorn {

constexpr int kRxFrameSize = 512;
using RxFrame = std::array<uint8_t, kRxFrameSize>;

// Results of rx_step and rx_receive.
constexpr int kRxConsumed = -5;   // byte taken, nothing complete
constexpr int kRxNoByte = -4;     // no byte was available
constexpr int kRxTimeout = -1;    // rx_receive: poll_limit empty polls passed
constexpr int kRxBinary = 0;      // [0] kind, [1] length n, [2..n+1] payload (sum checked)
constexpr int kRxDollarLine = 1;  // zero-terminated "$" line ending in one line feed
constexpr int kRxTss1Good = 2;    // 26 characters and a zero; status " " or "?"
constexpr int kRxTss1Other = 3;   // as 2, any other status character
constexpr int kRxAttitude = 4;    // 10 bytes (lead 0x00/0x90/0x91, then 0x90) and a zero
constexpr int kRxDleFrame = 5;    // 9 bytes framed by 0x10
constexpr int kRxAaLong = 6;      // 44 bytes starting 0xAA 0x51
constexpr int kRxAaShort = 9;     // 13 bytes starting 0xAA 0x52
constexpr int kRxMLine = 12;      // an "M" line; rx_receive does not pass it on
constexpr int kRxStimFrame = 24;  // 12 bytes from 0x90 whose CRC-8 matched

// Control words of rx_step.
constexpr int kRxFromLink = 0;
constexpr int kRxReset = 1;         // start in state 0, then read the link
constexpr int kRxResetBit = 0x800;  // start in state 0 (with kRxFeedBit or alone)
constexpr int kRxFeedBit = 0x400;   // the low 8 bits are the byte; the link is not read
// Only a byte given back is read: kRxNoByte when none waits; the link is not
// read. A caller that feeds bytes steps with it after each fed byte until
// kRxNoByte, so given-back bytes are used up before the next one is fed (a
// byte fed while some wait is queued behind them).
constexpr int kRxReplayBit = 0x200;

// Room for the bytes given back: an item gives back at most the 450 bytes
// after its start (a text line; a binary frame 251), and what it gives back
// lies after its start, so while new bytes are read only once the given-back
// ones are used up, no more than 450 ever wait. A power of two, for the
// ring's index arithmetic.
constexpr int kRxReplayCap = 512;

constexpr int kPollLimitDefault = 1999;  // empty 1 ms polls before rx_receive gives up
constexpr int kPollLimitZero = 1000;     // what a poll_limit of 0 stands for
constexpr int kForcedAaState = 11;       // forced_state_word that forces the 0xAA state
// rx_receive also gives up after this long of input that completes nothing.
constexpr int kRxFlowLimitMs = 30000;

struct RxState {
  int state = 0;
  int count = 0;              // binary: payload bytes still due; other framings: write position
  int sum = 0;                // running payload sum of a binary frame
  int write_pos = 0;          // write position of a binary payload
  int jx_total = 0;           // total length of a "JX" frame
  int header_errors = 0;      // bytes that start nothing, lines too long, items a datagram cut
  int length_errors = 0;      // binary length bytes of 0 or 250 and above
  int check_errors = 0;       // binary frames whose sum did not match
  int char_errors = 0;        // bytes met in a state that does not exist
  int forced_state_word = 0;  // set by the text data view around each receive
  int poll_limit = kPollLimitDefault;
  int stim_input = 0;  // 0x90 starts the 12-byte CRC frame (copied from the options at start)
  // The bytes given back: a ring of replay_count bytes from replay_head,
  // belonging to the link's input_epoch replay_epoch. The words come before
  // the two buffers, so every step touches one stretch of the record.
  int replay_head = 0;
  int replay_count = 0;
  uint32_t replay_epoch = 0;
  int held_count = 0;
  bool recovering = false;       // bytes wait in the ring, or item_given_back
  bool byte_given_back = false;  // the byte in hand came from the ring
  bool item_given_back = false;  // the item in hand began in it
  uint32_t datagram = 0;         // the link's datagram the last byte came from
  std::array<uint8_t, kRxReplayCap> replay{};
  // The bytes of the item in hand when it began in the ring, its start
  // first, so a reset can give them back whatever frame the caller hands
  // the next step.
  std::array<uint8_t, kRxReplayCap> held{};
};

// Processes at most one byte (see the control words); answers a result code.
int rx_step(RxState& rx, UnitLink& link, int control, RxFrame& frame);
// The way every caller that feeds bytes steps: the byte (with the reset bit,
// when asked), then at once whatever it made an item give back; `take` gets
// every result but kRxNoByte. While nothing is given back, one call per byte.
template <class Take>
inline void rx_feed(RxState& rx, UnitLink& link, int control, RxFrame& frame, Take&& take) {
  take(rx_step(rx, link, kRxFeedBit | control, frame));
  for (int result; rx.replay_count > 0 && (result = rx_step(rx, link, kRxReplayBit, frame)) !=
                                              kRxNoByte;)
    take(result);
}
// Waits for the next complete item: 0, 1, 2, 3, 4, 5, 6, 9, 24, or -1.
int rx_receive(RxState& rx, UnitLink& link, RxFrame& frame);
// Whether input waits for the receiver: bytes given back, or bytes on the link.
bool rx_input_waiting(const RxState& rx, UnitLink& link);
// CRC-8, polynomial 0x07, preset 0xFF, most significant bit first, no inversion.
uint8_t crc8(const uint8_t* data, size_t count);

// The Ctrl-U line of the main menu: the four error counters.
std::string rx_counters_text(const RxState& rx);
void rx_clear_counters(RxState& rx);

}  // namespace vorn
