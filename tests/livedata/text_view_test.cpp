// The text view through the console's text grid: against the simulator
// (streaming every 10 ms, polled at 5 Hz on the steady clock), and against a
// peer sending exactly the telegrams a test gives (the format switch, the
// test telegram's colours, the status word and the time texts, the ring buffer, logging
// from the view, the redraw skip while a backlog waits), and the start
// checks that refuse to run.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "livedata/view_fixture.h"
#include "session/unit_files.h"

namespace vorn::testing {
namespace {

class TextView : public ViewBench {};

int counter_shown(const std::string& row3) { return std::atoi(row3.substr(25, 6).c_str()); }

TEST_F(TextView, StreamsFromTheSimulatorEveryTenMs) {
  sim::UnitDescription d = sim::test::sample("current.unit");
  d.status_interval_ms = 300;  // status messages mixed into the stream
  for (sim::Channel& ch : d.channels) ch.interval_ms = ch.slot == 9 ? 10 : 0;
  simulate(d);
  session().data_channel = kUdpDataChannel;
  keys("<wait 2000>\nq\n");
  ASSERT_EQ(view(), 1);
  EXPECT_EQ(cells(3, 2, 20), "Cycle time:    10 ms");
  EXPECT_EQ(cells(1, 2, 14), "UDP channel 1 ");
  EXPECT_EQ(cells(7, 1, 25), "63  Roll         [ang] : ");
  EXPECT_EQ(cells(11, 1, 25), "173 Status             : ");
  const int shown = counter_shown(row(3));
  EXPECT_GE(shown, 190);
  EXPECT_LE(shown, 201);
  EXPECT_NE(value(0).find_first_of("123456789"), std::string::npos);
  EXPECT_EQ(value(4, 13), "      100001x");  // the status word of current.unit
  EXPECT_FALSE(unit->output_on());           // switched off at the end
  EXPECT_EQ(session().rx.poll_limit, kPollLimitDefault);
}

// On a UDP link the live-data socket binds the channel's own port; one that
// another program holds is named on the status row in place of the wait.
TEST_F(TextView, SaysWhenTheChannelsPortIsInUse) {
  const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  socklen_t len = sizeof sa;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&sa), &len);
  const int port = ntohs(sa.sin_port);
  simulate(sim::test::quiet(sim::test::sample("current.unit")));
  session().config.channels[kUdpDataChannel].interval = 100;
  session().config.channels[kUdpDataChannel].port = static_cast<uint16_t>(port);
  session().data_channel = kUdpDataChannel;
  link().udp_mode = 1;
  keys("<wait 2500>\nq\n");
  ASSERT_EQ(view(), 1);
  link().udp_mode = 0;
  ::close(holder);
  EXPECT_EQ(cells(3, 32, 20), " - port " + std::to_string(port) + " in use");
}

TEST_F(TextView, PollsAtFiveHzOnTheSteadyClock) {
  simulate(sim::test::quiet(sim::test::sample("current.unit")));
  session().data_channel = kUdpDataChannel;
  keys("<wait 2000>\nq\n");
  const int before = unit->counters().commands;
  ASSERT_EQ(view(), 1);
  // Besides the polls: output on, the status word, output off.
  const int polls = unit->counters().commands - before - 3;
  EXPECT_GE(polls, 9);
  EXPECT_LE(polls, 10);
  EXPECT_EQ(cells(3, 2, 22), "Data polled,ca 5.0 Hz ");
  EXPECT_EQ(counter_shown(row(3)), polls);
}

// A value that leaves 0.0002..1000 keeps "%12.5f " for 19 telegrams and
// shows "%12.4e " from the 20th; one value back in range restores it.
TEST_F(TextView, FormatSwitchesAfterTwentyOutOfRange) {
  feed(2, 5, 10, {{90, 3}}, [](int n) {
    TelegramSample s;
    s.value[0] = n <= 5 || n >= 31 ? 1.5 : 12345.0;
    return s;
  });
  std::vector<std::string> shown(40);
  peer.before_telegram = [&](int n) {  // the screen telegram n - 1 left
    if (n - 1 < static_cast<int>(shown.size())) shown[n - 1] = value(0);
  };
  keys("<wait 600>\nq\n");
  ASSERT_EQ(view(), 1);
  ASSERT_GE(peer.sent, 33);
  EXPECT_EQ(shown[5], "     1.50000 ");
  EXPECT_EQ(shown[6], " 12345.00000 ");
  EXPECT_EQ(shown[24], " 12345.00000 ");  // the 19th out of range
  EXPECT_EQ(shown[25], "  1.2345e+04 ");  // the 20th
  EXPECT_EQ(shown[30], "  1.2345e+04 ");
  EXPECT_EQ(shown[31], "     1.50000 ");
}

// While 50 or more bytes wait the view counts but does not draw: a burst of
// out-of-range values is drawn only at its end, so its row keeps the fixed
// format, and the counter has every telegram.
TEST_F(TextView, BacklogIsCountedNotDrawn) {
  feed(2, 5, 1000, {{90, 3}}, [](int n) {
    TelegramSample s;
    s.value[0] = n == 1 ? 1.5 : 12345.0;
    return s;
  });
  peer.before_telegram = [&](int n) {
    if (n == 2) peer.burst(30);
  };
  keys("<wait 1500>\nq\n");
  ASSERT_EQ(view(), 1);
  EXPECT_EQ(counter_shown(row(3)), 32);
  EXPECT_EQ(value(0), " 12345.00000 ");
}

// A channel faster than the keys are looked at: the view takes what waits
// before it looks again, so it keeps up with a telegram every millisecond.
TEST_F(TextView, KeepsUpWithAFastChannel) {
  feed(2, 5, 1, {{172, 2}}, [](int n) {
    TelegramSample s;
    s.value[0] = n;
    return s;
  });
  peer.free_running = true;
  keys("<wait 2000>\nq\n");
  ASSERT_EQ(view(), 1);
  EXPECT_GE(peer.sent, 1800);
  // All but those sent while the view switched the output off at its end.
  EXPECT_GE(counter_shown(row(3)), peer.sent - kCommandPauseUdpMs - 10);
}

// The production test telegram: 0.0087 rad (0.4987 degrees) is within the
// 0.5 degree limit, 0.0088 rad is not; a slot that stops changing is
// flagged.
TEST_F(TextView, TestTelegramColours) {
  feed(2, 42, 10,
       {{63, 3},
        {64, 3},
        {65, 3},
        {11, 3},
        {12, 3},
        {13, 3},
        {31, 3},
        {32, 3},
        {33, 3},
        {150, 3},
        {151, 3},
        {152, 3},
        {153, 3},
        {177, 3},
        {172, 2}},
       [](int n) {
         const double wiggle = n % 2 ? 0.0 : 0.0001;
         TelegramSample s;
         s.value[0] = 0.0087 - wiggle;
         s.value[1] = n < 15 ? 0.0086 - wiggle : 0.0088 + wiggle;  // off once the start has passed
         s.value[2] = 0.02 + wiggle;                               // off from the start
         s.value[3] = 0.05;                                        // frozen
         s.value[4] = wiggle;
         s.value[5] = 9.82 - wiggle;
         for (int i = 6; i <= 12; ++i) s.value[i] = 35 + wiggle;
         s.value[13] = 0.07 + wiggle;
         s.value[14] = 20000 + n;
         return s;
       });
  keys("<wait 400>\nq\n");
  ASSERT_EQ(view(), 1);
  const uint32_t* pairs = con().style;  // pair k foreground: style[2k - 2]
  EXPECT_EQ(value_fg(0), pairs[2]);     // pair 2: good
  EXPECT_EQ(value_fg(1), pairs[4]);     // pair 3: off its reference
  EXPECT_EQ(value_fg(2), pairs[6]);     // pair 4: off since the start, never counted down
  EXPECT_EQ(value_fg(3), pairs[6]);     // pair 4: frozen
  EXPECT_EQ(value_fg(5), pairs[2]);
  EXPECT_EQ(value_fg(14), pairs[2]);
}

// Any other id: normal colours.
TEST_F(TextView, OtherTelegramsInNormalColours) {
  feed(2, 5, 10, {{63, 3}}, [](int) {
    TelegramSample s;
    s.value[0] = 1.0;
    return s;
  });
  keys("<wait 100>\nq\n");
  ASSERT_EQ(view(), 1);
  EXPECT_EQ(value_fg(0), con().style[0]);
}

// Angles in the chosen unit, the type marker of a variable sent in another
// type, the status word, the time texts, hex mode and the reduced mark.
TEST_F(TextView, RowsShowEachKindOfVariable) {
  session().options->angle_unit = 1;
  const int64_t t = 1711456200;  // 2024-03-26 12:30:00
  feed(2, 5, 10, {{63, 3}, {64, 2}, {173, 2}, {168, 2}, {190, 7}, {90, 3}}, [&](int n) {
    TelegramSample s;
    s.value[0] = 0.5;
    s.value[1] = 100;  // a real variable sent as "L": shown divided, marked
    s.value[2] = 0x00100041;
    s.value[3] = static_cast<double>(t);
    s.value[4] = static_cast<double>(t) + 0.25;
    s.value[5] = 2.0;
    s.reduced = n > 3;
    return s;
  });
  keys("<wait 300>\n<Alt-x>\n<wait 100>\nq\n");
  ASSERT_EQ(view(), 1);
  EXPECT_EQ(cells(7, 24, 2), ": ");
  EXPECT_EQ(cells(8, 24, 2), ":L");
  EXPECT_EQ(value(0), "    28.64789\xF8");
  EXPECT_EQ(cells(9, 26, 13), "      100041x");
  EXPECT_EQ(session().info.unit_status_word, 0x00100041u);
  // The time texts stand at the value's place, their rows' names left whole.
  EXPECT_EQ(cells(10, 24, 26), ": " + date_text(t));
  EXPECT_EQ(cells(1, 52, 24), date_text(t));
  EXPECT_EQ(cells(11, 24, 30), ":D" + date_text(t) + " 250");  // sent as "D": marked
  EXPECT_EQ(cells(10, 1, 4), "168 ");
  EXPECT_EQ(cells(11, 1, 4), "190 ");
  EXPECT_EQ(value(5, 26), "     2.00000            2x");  // hex mode on
  EXPECT_EQ(cells(3, 32, 18), " Reduced accuracy ");
}

// A streaming channel that falls silent for more than a second says so in
// the error colour, counting the seconds, until a telegram comes again.
TEST_F(TextView, SilentChannelIsToldUntilDataComesBack) {
  feed(2, 5, 10, {{90, 3}}, [](int) { return TelegramSample{}; });
  std::string quiet_early, quiet_late;
  uint32_t late_fg = 0;
  clock.after_sleep = [&, run = clock.after_sleep] {
    const int64_t now = clock.monotonic_ms();
    if (now < 1000 || now > 4500) run();  // the unit says nothing from 1 s to 4.5 s
    if (now >= 1900 && quiet_early.empty()) quiet_early = cells(3, 32, 20);
    if (now >= 4000 && quiet_late.empty()) {
      quiet_late = cells(3, 32, 20);
      late_fg = console_cell(con(), 33, 3 + kWorkTop).fg;
    }
  };
  keys("<wait 5500>\nq\n");
  ASSERT_EQ(view(), 1);
  EXPECT_EQ(quiet_early, std::string(20, ' '));  // not yet a second
  EXPECT_EQ(quiet_late, " - no data for 3 s  ");
  EXPECT_EQ(late_fg, con().style[6]);
  EXPECT_EQ(cells(3, 32, 20), std::string(20, ' '));  // data came back
}

// With both halves shown no field runs into another: a left value keeps to
// the columns before the right half's names (the hexadecimal text and the
// long time texts give way to what fits), and a right value ends at column 79.
TEST_F(TextView, BothHalvesKeepTheirFieldsApart) {
  const int64_t t = 1711456200;  // 2024-03-26 12:30:00
  feed(2, 5, 10,
       {{90, 3}, {168, 2}, {190, 7}, {90, 3}, {90, 3}, {90, 3}, {90, 3}, {90, 3}, {90, 3},
        {90, 3}, {90, 3}, {90, 3}, {90, 3}, {188, 2}, {190, 7}, {90, 3}},
       [&](int) {
         TelegramSample s;
         for (int i = 0; i < 16; ++i) s.value[i] = 2.0;
         s.value[1] = s.value[13] = static_cast<double>(t);
         s.value[2] = s.value[14] = static_cast<double>(t) + 0.25;
         return s;
       });
  keys("<Alt-x>\n<wait 300>\nq\n");
  ASSERT_EQ(view(), 1);
  const std::string names[] = {"90 ", "168 ", "190 ", "90 ", "90 ", "188 ", "190 ", "90 "};
  const int name_rows[] = {7, 8, 9, 10, 7, 8, 9, 10};
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(cells(name_rows[k], k < 4 ? 1 : 41, names[k].size()), names[k]) << k;
  EXPECT_EQ(cells(7, 26, 15), "     2.00000   ");  // no hexadecimal text: no room
  EXPECT_EQ(cells(8, 26, 15), "Mar 26 12:30:00");
  EXPECT_EQ(cells(9, 26, 15), "26 12:30:00.250");
  EXPECT_EQ(cells(7, 66, 15), "     2.00000   ");
  EXPECT_EQ(cells(8, 66, 15), "26 12:30:00    ");
  EXPECT_EQ(cells(9, 66, 15), "12:30:00.250   ");
  EXPECT_EQ(cells(11, 26, 26), "     2.00000            2x");  // no right row beside: room
}

// "-" starts the ring; with 10 shown variables it keeps the newest 1500
// samples, and "y" writes them out.
TEST_F(TextView, RingOfFifteenHundred) {
  ScratchDir scratch;
  feed(2, 5, 10,
       {{172, 2}, {90, 3}, {90, 3}, {90, 3}, {90, 3}, {90, 3}, {90, 3}, {90, 3}, {90, 3}, {90, 3}},
       [](int n) {
         TelegramSample s;
         s.value[0] = n;
         return s;
       });
  keys("<wait 50>\n-\n<wait 25000>\ny\n0\n<Return>\n<Return>\n<Return>\nring.csv\n<Return>\nq\n");
  ASSERT_EQ(view(), 1);
  std::ifstream in("ring.csv");
  std::vector<long> numbers;
  for (std::string line; std::getline(in, line);) numbers.push_back(std::stol(line));
  ASSERT_EQ(numbers.size(), 1500u);
  EXPECT_EQ(numbers.back() - numbers.front(), 1499);
  EXPECT_GT(numbers.front(), 100);  // the oldest were overwritten
}

TEST_F(TextView, EmptyRingHasNoData) {
  feed(2, 5, 10, {{90, 3}}, [](int) { return TelegramSample{}; });
  keys("y\nq\n");
  ASSERT_EQ(view(), 1);
  EXPECT_TRUE(screen_has(" - no data "));
}

// "L" logs from the view; the log ends by itself after its last sample, and
// the view goes on running.
TEST_F(TextView, LogsFromTheView) {
  ScratchDir scratch;
  feed(2, 5, 10, {{172, 2}}, [](int n) {
    TelegramSample s;
    s.value[0] = n;
    return s;
  });
  keys(
      "<wait 100>\nL\n0\n<Return>\n9\n<Return>\n<Return>\nten.csv\n<Return>\n<wait 500>\n"
      "<click 150 168>\n");
  ASSERT_EQ(view(), 1);
  std::ifstream in("ten.csv");
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, 10);
  EXPECT_FALSE(live.log.active);
  EXPECT_GE(counter_shown(row(3)), 25);  // counting went on after the log
}

// Buttons, Alt-s and F1.
TEST_F(TextView, ButtonsAndHelp) {
  feed(2, 5, 10, {{90, 3}}, [](int) { return TelegramSample{}; });
  session().info.unit_status_word = 0x80000001;
  bool help_shown = false;  // while F1 waits for its key (the labels come back afterwards)
  clock.after_sleep = [this, &help_shown, run = clock.after_sleep] {
    run();
    if (cells(5, 1, 53) == "Use LEFT, RIGHT arrows to navigate, 'Enter' to select")
      help_shown = true;
  };
  keys("<Alt-s>\n<wait 50>\n<F1>\n<wait 10>\nx\ns\n<wait 100>\n<End>\n<Return>\n<Esc>\n");
  ASSERT_EQ(view(), 1);
  EXPECT_TRUE(help_shown);
  EXPECT_EQ(row(5).find("Use LEFT"), std::string::npos);  // gone once its key came
  EXPECT_EQ(cells(1, 40, 39), "1000 0000 0000 0000 0000 0000 0000 0001");
  EXPECT_EQ(cells(2, 40, 39), "gelh eshp yvph shhr rvvh hmhk -act fcan");
}

// A unit below version 250 sending faster than every 25 ms counts its
// interval in ticks of 1 ms.
TEST_F(TextView, OldUnitIntervalInTicks) {
  session().info.sw_version = 214;
  feed(2, 5, 10, {{90, 3}}, [](int) { return TelegramSample{}; });
  keys("<wait 100>\nq\n");
  ASSERT_EQ(view(), 1);
  EXPECT_EQ(cells(3, 2, 22), "Cycle time: sync    10");  // its " ms" lies under the counter
  EXPECT_GE(counter_shown(row(3)), 1);
}

// Home and Enter start a log (Escape at its first prompt gives it up), Tab
// moves on to Stop, and Enter stops.
TEST_F(TextView, SelectionKeys) {
  feed(2, 5, 10, {{90, 3}}, [](int) { return TelegramSample{}; });
  keys("<wait 50>\n<Home>\n<Return>\n<Esc>\n<Tab>\n<Tab>\n<Return>\n<wait 200>\nq\n");
  ASSERT_EQ(view(), 1);
  EXPECT_EQ(cells(2, 2, 15), "first sample : ");
  EXPECT_FALSE(live.log.active);
  EXPECT_LE(counter_shown(row(3)), 6);  // stopped: nothing counted after the stop
}

// However the view ends (here the run ends inside it), the log is closed
// with every line on disk and the receiver's limits are put back.
TEST_F(TextView, EveryWayOutPutsTheLinkBack) {
  ScratchDir scratch;
  feed(2, 5, 10, {{172, 2}}, [](int n) {
    TelegramSample s;
    s.value[0] = n;
    return s;
  });
  keys("L\n0\n<Return>\n100000\n<Return>\n<Return>\nend.csv\n<Return>\n<wait 300>\n");
  EXPECT_THROW(view(), ScriptSpent);
  EXPECT_FALSE(live.log.active);
  EXPECT_FALSE(live.log.file);
  std::ifstream in("end.csv");
  long lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_GT(lines, 10);
  EXPECT_EQ(lines, live.log.sample_count);
  EXPECT_EQ(session().rx.poll_limit, kPollLimitDefault);
  EXPECT_EQ(session().rx.forced_state_word, 0);
}

// The checks before the view starts, each with its reason.
TEST_F(TextView, RefusesToStart) {
  struct Case {
    int slot;
    int16_t protocol;
    int origin;
    int mode;
    bool contact;
    const char* text;
  } cases[] = {
      {2, -1, kConfigRead, 0, true, "No valid data protocol found for channel COM3"},
      {10, -1, kConfigRead, 0, true, "No valid data protocol found for channel UDP2"},
      {2, 0, kConfigVirgin, 0, true, "Mru is in virgin config mode, no data "},
      {2, 0, kConfigRead, 1, true, " - MRU is in abnormal modus: no data available"},
      {2, 0, kConfigRead, 0, false, ""},
  };
  for (const Case& c : cases) {
    console_layout(con());
    session().data_channel = c.slot;
    session().config.channels[c.slot].protocol = c.protocol;
    session().config.origin = c.origin;
    session().info.unit_mode = c.mode;
    int checked = 0;
    live.require_contact = [&] {
      ++checked;
      return c.contact ? 1 : 0;
    };
    keys("");
    EXPECT_EQ(view(), 0) << c.text;
    EXPECT_EQ(checked, 1);
    if (*c.text) {
      EXPECT_TRUE(screen_has(c.text)) << c.text;
    }
  }
}

}  // namespace
}  // namespace vorn::testing
