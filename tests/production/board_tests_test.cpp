// The board tests on the bench: the supply voltage limit sweep against a
// simulated unit powered by the simulated supply, the sensor interface tests
// against the unit's answers, the powered-only board test, the check that
// the unit found is the board that was brought up, and the reports' texts.
#include "console/key_script.h"
#include "console/keycodes.h"
#include "platform/memory_probe.h"
#include "production/bench_fixture.h"
#include "production/board_tests.h"
#include "production/srecord_builder.h"
#include "session/power_supply.h"
#include "unit/unit_info.h"

namespace vorn {
namespace {

using testing::Bench;
using testing::Scratch;
using testing::screen_text;
using sim::SupplyModel;
using testing::TargetProbe;

// A unit on the bench supply, the supply found, a debugger that restarts it.
struct PoweredUnit : Bench {
  PoweredUnit() : Bench(SupplyModel::Pl601, true) {
    std::string reply;
    detect_power_supply(session, reply);
    session.production.probe = std::make_shared<MemoryProbe>();
  }
};

TEST(VoltageLimits, SweepFindsTheUnitsSupplyWindow) {
  struct Case {
    double low, high;
    int result;
    double found_low, found_high;
    int hilo;
  } cases[] = {
      {8.5, 35.6, 0, 8.55, 35.5, 1},      // runs down to 8.55 V and up to 35.5 V
      {12.1, 35.6, -5, 12.05, 35.5, 0},   // stops answering at 12.05 V
      {9.4, 34.05, -5, 9.55, 34.0, 0},    // stops answering above 34.0 V: too low
      {9.4, 37.0, -5, 9.55, 36.25, 0},    // still answers at 36.25 V: above the range
  };
  for (const Case& c : cases) {
    PoweredUnit b;
    b.supply.window = {c.low, c.high};
    EXPECT_EQ(voltage_limit_test(b.session, 8), c.result) << c.low << " " << c.high;
    EXPECT_NEAR(b.session.info.hilo_low, c.found_low, 1e-9);
    EXPECT_NEAR(b.session.info.hilo_high, c.found_high, 1e-9);
    EXPECT_EQ(b.session.info.hilo_result, c.hilo);
    EXPECT_DOUBLE_EQ(b.supply.volts(), 24.0);  // left at nominal
  }
}

TEST(VoltageLimits, NoSupplyPassesUntestedAndADeadUnitFails) {
  PoweredUnit b;
  b.session.production.supply_state = kSupplyNone;
  EXPECT_EQ(voltage_limit_test(b.session, 7), 0);
  EXPECT_EQ(b.session.info.hilo_result, 0);
  PoweredUnit dead;
  dead.supply.window = {40, 50};
  EXPECT_EQ(voltage_limit_test(dead.session, 7), -2);
}

TEST(BoardTest, PoweredOnlyStaysAtTwentyFourVolts) {
  Bench b(SupplyModel::Tenma);
  std::string reply;
  detect_power_supply(b.session, reply);
  KeyScript script = KeyScript::parse(
      "<until hit a key ...>\np\n<wait 1>\n<until hit a key ...>\n<Esc>\n");
  b.session.con.script = &script;
  EXPECT_EQ(board_test(b.session, 7), -1);
  EXPECT_TRUE(b.supply.output_on());
  EXPECT_DOUBLE_EQ(b.supply.volts(), 24.0);
  EXPECT_DOUBLE_EQ(b.supply.amps(), 0.3);
  console_clear(b.session.con);
  EXPECT_EQ(board_test(b.session, 7), -1);
  EXPECT_DOUBLE_EQ(b.supply.volts(), 0.0);
  b.session.con.script = nullptr;
}

// After the bring-up, the unit that answers must be the board brought up:
// another board gets no report.
TEST(BoardTest, ReportOnlyForTheBoardBroughtUp) {
  for (int serial : {41877, 41878}) {
    PoweredUnit b;
    Scratch scratch;
    UnitSession& s = b.session;
    s.production.options.board_dir = scratch.dir.string() + "/";
    s.production.options.report_dir = scratch.dir.string() + "/";
    s.production.options.work_dir = scratch.dir.string();
    scratch.write("SC8_brd.txt", std::to_string(serial) + " C B lot-9\n");
    scratch.write("ScxInit.mot", testing::srec(3, 0x20000, {1, 2, 3, 4}));
    scratch.write("monhcc102.mot", testing::srec(3, 0, {1, 2, 3, 4}));
    scratch.write("mruv5611.bex", "program");
    scratch.write("mb.cfu", "T051008\r\n");
    b.stack.options.program_file = "mruv5611.bex";
    s.hooks.contact = [&b](int) {
      link_attach(*b.session.link, b.unit_pipe.tool());
      return testing::identity_answers(b.session);
    };
    s.production.probe = std::make_shared<TargetProbe>(b.clock);
    const std::string ending = serial == 41877 ? "<until ERRORS>\nc\n<until Summary>\nx\n"
                                               : "<until under test>\nx\n";
    KeyScript script = KeyScript::parse(
        "<until hit a key ...>\nx\n<until Scan or keyboard>\nk\n<until ser.no>\n"
        "<Return>\n<Return>\n<Return>\n" + ending);
    s.con.script = &script;
    EXPECT_EQ(board_test(s, 8), serial == 41877 ? 0 : -1);
    const std::string screen = screen_text(s.con);
    const std::string report = scratch.read("SC8/SC8_" + std::to_string(serial) + ".tst");
    if (serial == 41877) {
      EXPECT_EQ(report.rfind("MRUBT0694\r\nTest of MRU SC8 board  ", 0), 0u) << screen;
      EXPECT_NE(report.find("\r\nSensor interface tested OK\r\n"), std::string::npos);
      EXPECT_NE(report.find("\r\nEEPROM  written"), std::string::npos);
    } else {
      EXPECT_NE(screen.find("unit found is not the board under test: SC8 41878"),
                std::string::npos)
          << screen;
      EXPECT_EQ(report, "");
    }
    s.con.script = nullptr;
  }
}

// A whole SC8 board test on the bench: the unit on the bench supply is the
// board brought up through the simulator's target; keys are typed as the
// screen asks. No report folder exists beforehand.
struct BoardRun : PoweredUnit {
  BoardRun() {
    UnitSession& s = session;
    s.production.options.board_dir = scratch.dir.string() + "/";
    s.production.options.report_dir = scratch.dir.string() + "/";
    s.production.options.work_dir = scratch.dir.string();
    scratch.write("SC8_brd.txt", "41877 C B lot-9\n");
    scratch.write("ScxInit.mot", testing::srec(3, 0x20000, {1, 2, 3, 4}));
    scratch.write("monhcc102.mot", testing::srec(3, 0xFFF00000, {1, 2, 3, 4}));
    scratch.write("mruv5611.bex", "program");
    scratch.write("mb.cfu", "T051008\r\n");
    stack.options.program_file = "mruv5611.bex";
    s.hooks.contact = [this](int) {
      link_attach(*session.link, unit_pipe.tool());
      return testing::identity_answers(session);
    };
    probe = std::make_shared<TargetProbe>(clock);
    s.production.probe = probe;
    supply.window = {8.5, 35.6};  // a board within its supply limits
    // Powered from the start; with "no supply found" the tool then sets nothing.
    set_power_supply(s, 24, 0.3);
  }
  // Runs key 8 to its end with keyboard entry of the board's defaults.
  int run(const std::string& ending) {
    KeyScript script = KeyScript::parse(
        "<until hit a key ...>\nx\n<until Scan or keyboard>\nk\n<until ser.no>\n"
        "<Return>\n<Return>\n<Return>\n" + ending);
    session.con.script = &script;
    const int result = board_test(session, 8);
    screen = screen_text(session.con);
    session.con.script = nullptr;
    return result;
  }
  std::string report() const { return scratch.read("SC8/SC8_41877.tst"); }

  Scratch scratch;
  std::shared_ptr<TargetProbe> probe;
  std::string screen;
};

// The screen's last word and the report's "Board ok" are one verdict: a
// voltage test that could not run (no supply) or a step the operator went
// past leaves the board NOT ok on both, and the report names the step.
TEST(BoardTest, ScreenAndReportShareOneVerdict) {
  {
    BoardRun b;
    ASSERT_EQ(b.run("<until Summary>\nx\n"), 0) << b.screen;
    EXPECT_NE(b.report().find("\r\nBoard ok\r\n"), std::string::npos) << b.report();
    EXPECT_NE(b.screen.find("remember to affix a green label on Board"), std::string::npos)
        << b.screen;
  }
  {
    BoardRun b;
    b.session.production.supply_state = kSupplyNone;  // the board runs on a supply the tool did not find
    ASSERT_EQ(b.run("<until Summary>\nx\n"), 0) << b.screen;
    EXPECT_NE(b.report().find("\r\nBoard NOT ok\r\n"), std::string::npos) << b.report();
    EXPECT_NE(b.report().find("High/low voltage tested NOT OK"), std::string::npos);
    EXPECT_EQ(b.screen.find("green label"), std::string::npos) << b.screen;
    EXPECT_NE(b.screen.find("ERRORS.."), std::string::npos) << b.screen;
  }
  {
    BoardRun b;
    b.probe->bad_measure = true;
    ASSERT_EQ(b.run("<until aborting>\nc\n<until Summary>\nx\n"), 0) << b.screen;
    EXPECT_NE(b.report().find("\r\nBoard NOT ok\r\nOperator went on past errors: voltage check\r\n"),
              std::string::npos)
        << b.report();
    EXPECT_NE(b.report().find("High/low voltage tested OK"), std::string::npos);
    EXPECT_EQ(b.screen.find("green label"), std::string::npos) << b.screen;
    EXPECT_NE(b.screen.find("Operator went on past errors: voltage check"), std::string::npos);
  }
}

// A report that cannot be written is said in the verdict: no label.
TEST(BoardTest, UnwritableReportIsSaidInTheVerdict) {
  BoardRun b;
  b.scratch.write("blocker", "a file where the report folder would be");
  b.session.production.options.report_dir = b.scratch.path("blocker") + "/";
  ASSERT_EQ(b.run("<until no report written>\nx\n"), 0) << b.screen;
  EXPECT_NE(b.screen.find("ERRORS.. no report written, no green label on Board"), std::string::npos)
      << b.screen;
  EXPECT_EQ(b.screen.find("remember to affix"), std::string::npos);
}

// A supply setting that fails tells nothing about the unit: no such point
// is taken as one the unit still answered at. Here the supply line breaks
// once the unit is up for the low voltage sweep.
TEST(VoltageLimits, FailedSupplySettingIsNoAnswer) {
  PoweredUnit b;
  b.supply.window = {8.5, 35.6};
  MemoryPipe broken(4);  // takes four bytes, then nothing
  UnitSession& s = b.session;
  s.hooks.unit_alive = [&s, &broken] {
    s.link->supply = &broken.tool();
    return testing::identity_answers(s);
  };
  EXPECT_EQ(voltage_limit_test(s, 8), -1);  // the nominal setting after the sweep fails
  EXPECT_DOUBLE_EQ(s.info.hilo_low, 12.05);
  EXPECT_EQ(s.info.hilo_result, 0);
}

// A unit on the bench, powered and talking binary.
struct RunningUnit : PoweredUnit {
  RunningUnit() {
    set_power_supply(session, 24, 0.3);
    send_text(*session.link, cat::kRawBinaryOn);
  }
};

TEST(SensorInterface, SixTestPassesOnTheRockingJig) {
  RunningUnit b;
  b.unit->description().boards[0].code = 99;  // an SC7 unit on the jig
  b.session.info.sensors[2].code = 31;
  const int before = b.unit->counters().commands;
  EXPECT_EQ(six_test(b.session), 0);
  EXPECT_EQ(b.session.info.six_result, 1);
  const int rounds = b.unit->counters().commands - before;
  EXPECT_GE(rounds, 5);   // the first three answers are not judged
  EXPECT_LE(rounds, 12);  // ends as soon as every check passed once
}

TEST(SensorInterface, ScxTestPassesWithDummySensorsAndFailsOnTheJig) {
  RunningUnit b;  // the sample unit is an SC8
  EXPECT_EQ(scx_test(b.session), 0);
  EXPECT_EQ(b.session.info.board_test_result, 1);
  RunningUnit jig;
  jig.unit->description().boards[0].code = 99;
  EXPECT_GT(scx_test(jig.session), 0);
  EXPECT_EQ(jig.session.info.board_test_result, 0);
  EXPECT_NE(screen_text(jig.session.con).find("RtempX"), std::string::npos);
}

}  // namespace
}  // namespace vorn
