// The text view on a virtual clock, fed by one of two units on an in-memory
// link: the simulator (streaming or answering polls, with its own status
// messages), or a telegram peer that sends exactly the samples a test
// gives, made by the shared telegram encoder, one telegram at a time and
// only once the view has taken the last one (so a test can see the screen
// after every telegram). The screen is read through the console's text grid.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "console/key_script.h"
#include "lib/session_stack.h"
#include "link/memory_link.h"
#include "livedata/live_data.h"
#include "livedata/log_fixture.h"
#include "livedata/telegram_encode.h"
#include "livedata/text_view.h"
#include "protocol/catalogue.h"
#include "protocol/exchange.h"
#include "sim/port.h"
#include "sim/sim_fixture.h"
#include "sim/sim_unit.h"

namespace vorn::testing {

constexpr int kWorkTop = 10;  // work-area row r is console row r + 10

// Sends the samples of a channel as the unit would, one telegram per pause
// once the interval has passed and the view has read the previous one.
class TelegramPeer {
 public:
  using Sampler = std::function<TelegramSample(int n)>;  // n counts from 1

  TelegramPeer(MemoryPipe& pipe, const VarCatalogue& catalogue)
      : pipe_(pipe), catalogue_(catalogue) {}

  // The first telegram comes kFirstAfterMs after now: once the view has
  // switched the output on and purged the link.
  static constexpr int kFirstAfterMs = 100;
  void start(const ChannelConfig& channel, Sampler sampler, int64_t now) {
    channel_ = channel;
    sampler_ = std::move(sampler);
    next_ms_ = now + kFirstAfterMs;
  }
  // Called by every pause of the view; before each telegram the hook sees
  // the screen the previous one left.
  void tick(int64_t now) {
    if (!sampler_) return;
    pipe_.unit().purge();  // the view's commands: nothing to answer
    if (free_running) {    // every telegram at its time, read or not
      for (; next_ms_ <= now; next_ms_ += channel_.interval) send(sampler_(++sent));
      return;
    }
    if (now < next_ms_ || pipe_.tool().available() > 0) return;
    next_ms_ = now + channel_.interval;
    if (before_telegram) before_telegram(sent + 1);
    send(sampler_(++sent));
  }
  // Sends the next n telegrams at once (a backlog).
  void burst(int n) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i) {
      const std::vector<uint8_t> t = encode_telegram(catalogue_, channel_, sampler_(++sent));
      bytes.insert(bytes.end(), t.begin(), t.end());
    }
    send_bytes(bytes);
  }

  std::function<void(int n)> before_telegram;
  bool free_running = false;
  int sent = 0;

 private:
  void send(const TelegramSample& s) { send_bytes(encode_telegram(catalogue_, channel_, s)); }
  void send_bytes(const std::vector<uint8_t>& bytes) {
    ASSERT_FALSE(bytes.empty());
    pipe_.unit().write(bytes.data(), static_cast<int>(bytes.size()));
  }

  MemoryPipe& pipe_;
  const VarCatalogue& catalogue_;
  ChannelConfig channel_;
  Sampler sampler_;
  int64_t next_ms_ = 0;
};

// A virtual clock that lets the unit run after every sleep of the tool,
// the console's key polls included.
class UnitClock final : public Clock {
 public:
  int64_t monotonic_ms() const override { return inner_.monotonic_ms(); }
  int64_t calendar_seconds() const override { return inner_.calendar_seconds(); }
  void sleep_ms(int ms) override {
    inner_.sleep_ms(ms);
    if (after_sleep) after_sleep();
  }
  std::function<void()> after_sleep;

 private:
  VirtualClock inner_;
};

class ViewBench : public ::testing::Test {
 protected:
  void SetUp() override {
    live_data_reset(live);
    Console& c = con();
    c.on_script_end = [] { throw ScriptSpent{}; };
    apply_style(c, 5);
    console_layout(c);
    session().command_pause = kCommandPauseUdpMs;
    link_attach(link(), pipe.tool());
    clock.after_sleep = [this] {
      if (unit) unit->poll();
      peer.tick(clock.monotonic_ms());
    };
    session().link_state = 0;
  }

  Console& con() { return stack.session.con; }
  UnitSession& session() { return stack.session; }
  UnitLink& link() { return *stack.session.link; }

  void keys(const std::string& text) {
    script = KeyScript::parse(text);
    con().script = &script;
  }
  int view() { return show_live_data(session(), live, 0); }

  // The simulator's unit; the tool's configuration gets its channels.
  void simulate(sim::UnitDescription d) {
    unit = std::make_unique<sim::SimUnit>(std::move(d), clock);
    unit->attach(port);
    pipe.unit().on_receive = [this](MemoryEnd&) { unit->poll(); };
    for (const sim::Channel& ch : unit->description().channels) {
      ChannelConfig& c = session().config.channels[ch.slot];
      c.protocol = static_cast<int16_t>(ch.protocol);
      c.token = static_cast<int16_t>(ch.token);
      c.interval = static_cast<int16_t>(ch.interval_ms);
      c.var_count = static_cast<int16_t>(ch.vars.size());
      for (size_t i = 0; i < ch.vars.size(); ++i)
        c.vars[i] = {static_cast<int16_t>(ch.vars[i].number),
                     static_cast<int16_t>(ch.vars[i].type)};
    }
    send_text(link(), cat::kRawBinaryOn);
  }

  // A DAZOZA channel of the variables in the slot, fed by the peer.
  ChannelConfig& feed(int slot, int16_t token, int16_t interval,
                      std::initializer_list<ChannelVar> vars, TelegramPeer::Sampler sampler) {
    ChannelConfig& ch = session().config.channels[slot];
    ch = ChannelConfig{};
    ch.protocol = cfg::kProtocolDazoza;
    ch.token = token;
    ch.interval = interval;
    ch.var_count = static_cast<int16_t>(vars.size());
    int i = 0;
    for (const ChannelVar& v : vars) ch.vars[i++] = v;
    session().data_channel = slot;
    peer.start(ch, std::move(sampler), clock.monotonic_ms());
    return ch;
  }

  // Work-area row r (1-based) of the console, and its columns c..c+n-1.
  std::string row(int r) const { return console_row_text(stack.session.con, r + kWorkTop); }
  std::string cells(int r, int c, int n) const { return row(r).substr(c - 1, n); }
  // The value field of shown variable i.
  std::string value(int i, int n = 13) const {
    return i < 12 ? cells(i + 7, 26, n) : cells(i - 5, 66, n);
  }
  uint32_t value_fg(int i) const {
    return i < 12 ? console_cell(stack.session.con, 30, i + 7 + kWorkTop).fg
                  : console_cell(stack.session.con, 70, i - 5 + kWorkTop).fg;
  }
  bool screen_has(const std::string& text) const {
    for (int r = 1; r <= stack.session.con.rows; ++r)
      if (console_row_text(stack.session.con, r).find(text) != std::string::npos) return true;
    return false;
  }

  UnitClock clock;
  MemoryPipe pipe;
  sim::MemoryPort port{pipe.unit()};
  std::unique_ptr<sim::SimUnit> unit;
  SessionStack stack{clock};
  LiveData live;
  KeyScript script;
  TelegramPeer peer{pipe, live.catalogue};
};

}  // namespace vorn::testing
