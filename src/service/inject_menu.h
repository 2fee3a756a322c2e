// The speed and heading stream of the injected sentence submenu, and the
// byte-wise write that leaves over UDP as one datagram.
#pragma once

#include "link/unit_link.h"
#include "session/unit_session.h"

namespace vorn {

struct SpeedStream {
  double speed = 0;        // knots
  double step = 0.01;      // knots per period
  double heading = 0;      // degrees, 0..359
  double period_ms = 250;  // halved and doubled by the keys
};

// One step of the speed: up by step, turning back above the top and at 0.
void speed_step(SpeedStream& st);
// A key of the stream; false for ".", which ends it.
bool speed_key(SpeedStream& st, int key);
void speed_stream(UnitSession& s, SpeedStream& st);

// Writes text byte by byte; over UDP the last byte sends them as one datagram.
void write_one_datagram(UnitLink& link, const char* text);

}  // namespace vorn
