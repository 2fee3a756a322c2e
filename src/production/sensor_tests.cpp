// The sensor interface tests: SIx with the unit's own sensors on a rocking
// jig, SCx with dummy sensors on an SC8 board. Both ask the unit for its
// raw sensor values (command 31, sub-code 4) round after round and set a
// flag for every check once it passed; the test ends when every flag is set,
// after 100 rounds, or at a key.
#include <cmath>
#include <cstring>

#include "production/board_tests.h"
#include "protocol/catalogue.h"

namespace vorn {

namespace {

constexpr int kChannels = 15;
constexpr int kRestChannelsSix = 11;  // channels 0..10 have a value to rest at
constexpr int kMotionChannels = 6;    // AcceX..RateZ must be seen moving
constexpr int kJudgedFrom = 4;        // the first rounds still settle
constexpr int kRoundsMax = 100;
constexpr int kAnswerWaitS = 5;
constexpr int kRoundPauseMs = 200;
constexpr int kStartPauseMs = 100;
constexpr int kValuesAt = 4;  // frame offset of the first value (the kind byte is 0)
constexpr int kRlgStatusAt = 64;
constexpr int kRlgErrorsAt = 68;
constexpr int kAnswerBytes = kRlgErrorsAt + 4;
constexpr double kSixAcceMotion = 0.2;
constexpr double kSixRateMotion = 0.001;
constexpr double kScxStill = 0.000001;  // a dummy sensor's value changes at least this much
constexpr int kNoSensor = 1;
constexpr int kKeyDropMax = 256;
constexpr int kAcceZ = 2;
constexpr int kRateZ = 5;
constexpr int kAtempZ = 8;

struct Limit {
  double expected;
  double tolerance;
};
constexpr Limit kSixLimits[kChannels] = {
    {0, 0.2},   {0, 0.2},   {9.8, 1.2}, {0, 0.2},   {0, 0.2},   {0, 0.2},   {32, 12}, {32, 12},
    {32, 12},   {32, 12},   {32, 12},   {0, 1e30},  {32, 12},   {32, 12},   {32, 12},
};
constexpr Limit kScxLimits[kChannels] = {
    {2.92, 0.05},     {1.55, 0.05},     {1.05, 0.05}, {-0.08364, 0.02}, {-0.16728, 0.02},
    {0.33456, 0.02},  {32, 12},         {32, 12},     {32, 12},         {32, 12},
    {32, 12},         {0, 1e30},        {32, 12},     {32, 12},         {32, 12},
};

uint32_t be32(const RxFrame& f, int at) {
  return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | f[at + 3];
}

// A float of the answer, most significant byte first; a non-finite value reads as 0.
double value_at(const RxFrame& f, int channel) {
  const uint32_t bits = be32(f, kValuesAt + 4 * channel);
  float v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return std::isfinite(v) ? v : 0.0;
}

struct Round {
  double values[kChannels] = {};
  uint32_t rlg_status = 0;
  uint32_t rlg_errors = 0;
};

// One data request; false without a fitting answer.
bool ask_values(UnitSession& s, Round& r) {
  CommandFrame request = command_frame({cat::kCmdHardware, cat::kHwBoardMeasure, 0, 0, 0, 0});
  RxFrame answer{};
  const int got = exchange_frame(*s.proto, request, kAnswerWaitS, answer);
  if (got < 0 || answer[0] != cat::kKindData || answer[1] + 2 < kAnswerBytes ||
      answer[2] != cat::kCmdHardware || answer[3] != cat::kHwBoardMeasure)
    return false;
  for (int c = 0; c < kChannels; ++c) r.values[c] = value_at(answer, c);
  r.rlg_status = be32(answer, kRlgStatusAt);
  r.rlg_errors = be32(answer, kRlgErrorsAt);
  return true;
}

void begin(UnitSession& s, const char* title) {
  console_clear(s.con);
  console_print(s.con, "%s", title);
  set_unit_output(*s.proto, 0);
  pause_ms(*s.link, kStartPauseMs);
  link_purge(*s.link);
}

void end(UnitSession& s) {
  for (int i = 0; i < kKeyDropMax && key_poll(s.con); ++i) key_wait(s.con);
  pause_ms(*s.link, kRoundPauseMs);
}

void show_value(UnitSession& s, double v, bool ok) {
  console_print(s.con, ok ? "^1%8.3f ^0" : "^5%8.3f ^0", v);
}

struct Flags {
  bool rest[kChannels] = {};
  bool motion[kMotionChannels] = {};
  int unset(int rest_channels) const {
    int n = 0;
    for (int c = 0; c < rest_channels; ++c) n += !rest[c];
    for (int c = 0; c < kMotionChannels; ++c) n += !motion[c];
    return n;
  }
};

void judge_rest(Flags& f, const Round& r, const Limit* limits, int first, int last) {
  for (int c = first; c <= last; ++c)
    if (std::fabs(r.values[c] - limits[c].expected) < limits[c].tolerance) f.rest[c] = true;
}

void show_motion_row(UnitSession& s, const Flags& f, const Round& r, int row) {
  console_print_at(s.con, 1, row, "   AcceX    AcceY    AcceZ    RateX    RateY    RateZ\n");
  for (int c = 0; c < kMotionChannels; ++c) show_value(s, r.values[c], f.rest[c] && f.motion[c]);
}

}  // namespace

int six_test(UnitSession& s) {
  begin(s, "Test of Sensor interface.");
  console_print(s.con, " Rock that jig !! ");
  Flags f;
  const UnitInfo& info = s.info;
  int unset = kRestChannelsSix + kMotionChannels;
  for (int n = 1; n <= kRoundsMax && unset > 0 && !key_poll(s.con); ++n) {
    Round r;
    if (!ask_values(s, r)) continue;
    if (n >= kJudgedFrom) {
      judge_rest(f, r, kSixLimits, 0, kRestChannelsSix - 1);
      for (int c = 0; c < 3; ++c) f.motion[c] = f.motion[c] || std::fabs(r.values[c]) > kSixAcceMotion;
      for (int c = 3; c < kMotionChannels; ++c)
        f.motion[c] = f.motion[c] || std::fabs(r.values[c]) > kSixRateMotion;
    }
    if (info.sensors[2].code == kNoSensor) f.rest[kRateZ] = f.motion[kRateZ] = true;
    if (info.sensors[5].code == kNoSensor) f.rest[kAcceZ] = f.motion[kAcceZ] = f.rest[kAtempZ] = true;
    unset = f.unset(kRestChannelsSix);
    show_motion_row(s, f, r, 3);
    console_print(s.con, "\n\n  AtempX   AtempY   AtempZ   SibTemp  Sc7Temp\n");
    for (int c = 6; c <= 10; ++c) show_value(s, r.values[c], f.rest[c]);
    pause_ms(*s.link, kRoundPauseMs);
  }
  end(s);
  s.info.six_result = unset == 0 ? 1 : 0;
  return unset;
}

int scx_test(UnitSession& s) {
  begin(s, "Test of SCx Sensor interface.");
  Flags f;
  for (int c = 3; c < kMotionChannels; ++c) f.motion[c] = true;  // dummy rate sensors do not move
  int unset = kRestChannelsSix + kMotionChannels;
  int rlg_failures = 0;
  bool have_previous = false;
  Round previous;
  for (int n = 1; n <= kRoundsMax && unset > 0 && !key_poll(s.con); ++n) {
    Round r;
    if (!ask_values(s, r)) continue;
    if (n >= kJudgedFrom) {
      judge_rest(f, r, kScxLimits, 0, kChannels - 1);
      for (int c = 0; c < 3; ++c)
        f.motion[c] = f.motion[c] || std::fabs(r.values[c] - previous.values[c]) > kScxStill;
    }
    unset = f.unset(kRestChannelsSix);
    show_motion_row(s, f, r, 3);
    console_print_at(s.con, 1, 6,
                     "  AtempX   AtempY   AtempZ   RtempX   RtempY   RtempZ    STemp   PTemp\n");
    for (int c : {6, 7, 8, 12, 13, 14, 9, 10}) show_value(s, r.values[c], f.rest[c]);
    if (have_previous && r.rlg_errors > previous.rlg_errors) {
      ++rlg_failures;
      console_print(s.con, "\nRLG interface error: %02x", r.rlg_status);
    }
    previous = r;
    have_previous = true;
    pause_ms(*s.link, kRoundPauseMs);
  }
  end(s);
  s.info.board_test_result = unset == 0 && rlg_failures == 0 ? 1 : 0;
  return unset + rlg_failures;
}

}  // namespace vorn
