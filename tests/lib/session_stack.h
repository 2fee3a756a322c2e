// A unit session for tests that talk to a unit below the program frame: the
// options and the session record, with the link, the receiver and the
// command exchange made and bound as the program's start-up binds them, on
// a clock the test owns. The session's console has a null frontend; the
// exchange echoes sent sentences on it only when asked, as most tests want
// a quiet exchange. Tests attach the link to their own channel and set its
// pause hook; what the exchange shares with the program is read through the
// session (options.verbose, session.command_pause, session.info).
#pragma once

#include <memory>

#include "console/console.h"
#include "console/frontend.h"
#include "platform/clock.h"
#include "session/unit_session.h"

namespace vorn::testing {

struct SessionStack {
  explicit SessionStack(Clock& clock, bool echo = false) {
    session.clock = &clock;
    session.options = &options;
    session.con.frontend = &frontend;
    session.con.clock = &clock;
    console_reset(session.con);
    session.link = std::make_unique<UnitLink>(clock);
    session.proto = std::make_unique<ProtocolContext>(
        *session.link, session.rx,
        ProtocolBindings{echo ? &session.con : nullptr, options.verbose, session.command_pause,
                         session.info.unit_status_word, session.info.unit_mode});
  }
  // The exchange refers to fields of this record: it never moves.
  SessionStack(const SessionStack&) = delete;
  SessionStack& operator=(const SessionStack&) = delete;

  NullFrontend frontend;
  SessionOptions options;
  UnitSession session;
};

}  // namespace vorn::testing
