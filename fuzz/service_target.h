// One input of the service fuzz target, shared by the libFuzzer entry point
// and the corpus replay test: the unit's answers the service views read.
//
// The first byte chooses the options: bit 0 suppress_own, bit 1 net_info,
// bit 2 first_chunk, bit 3 channel 9 (else 1), bits 4 and 5 the terminal's
// layout. The rest is read twice: as a snoop answer frame (its length byte
// as the exchange would never leave it, too) and as the byte stream the
// terminal receives. Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_common.h"
#include "service/snoop.h"
#include "session/unit_session.h"

namespace vorn::fuzz {

inline int service_answers_one_input(const uint8_t* data, size_t size) {
  if (size == 0 || size > kInputMax) return 0;
  const uint8_t options = data[0];
  ++data;
  --size;

  RxFrame answer{};
  std::memcpy(answer.data(), data, std::min(size, answer.size()));
  SnoopFlags flags;
  flags.suppress_own = options & 1;
  flags.net_info = options & 2;
  flags.first_chunk = options & 4;
  const SnoopChunk chunk = snoop_chunk(answer, options & 8 ? 9 : 1, flags);
  require(chunk.count >= 0 && chunk.count <= std::max(0, answer[1] - 3));
  require(chunk.first >= 0 && chunk.first <= 12);
  require(chunk.address_line.size() < 40);

  VirtualClock clock;
  NullFrontend frontend;
  SessionOptions session_options;
  UnitSession session;
  session.clock = &clock;
  session.options = &session_options;
  quiet_console(session.con, clock, frontend);
  session.link = std::make_unique<UnitLink>(clock);
  session.proto = std::make_unique<ProtocolContext>(
      *session.link, session.rx,
      ProtocolBindings{nullptr, session_options.verbose, session.command_pause,
                       session.info.unit_status_word, session.info.unit_mode});
  TerminalState t;
  t.hex_mode = (options >> 4) & 3;
  for (size_t i = 0; i < size; ++i) {
    terminal_byte(session, t, data[i]);
    require(t.decode_countdown >= 0 && t.decode_countdown <= kTerminalDecodeBytes);
    require(session.rx.state >= 0);
  }
  return 0;
}

}  // namespace vorn::fuzz
