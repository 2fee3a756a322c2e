// The production reports byte for byte (and what a report may not claim),
// and the rate gyro frequency check with its place in the information query.
#include <time.h>

#include <cstdlib>

#include "console/key_script.h"
#include "production/bench_fixture.h"
#include "production/board_init.h"
#include "production/board_tests.h"
#include "production/gyro_check.h"
#include "session/power_supply.h"
#include "unit/unit_info.h"

namespace vorn {
namespace {

using testing::Scratch;
using testing::screen_text;

struct ReportBench {
  ReportBench() {
    ProductionState& p = session.production;
    p.options.report_dir = scratch.dir.string() + "/";
    p.options.board_dir = scratch.dir.string() + "/";
    CpuBoardRecord& cpu = p.cpu;
    cpu.serial = 42;
    cpu.version = 'C';
    cpu.revision = 'B';
    cpu.batch = "lot-9";
    cpu.name = "SC8";
    cpu.kind = 8;
    cpu.code = 95;
    const int volts[8] = {1510, 1795, 2490, 3310, 5090, 13650, -13950, 31000};
    std::copy(volts, volts + 8, cpu.voltages);
    cpu.cpld_version = 7;
    p.monitor_burned = p.program_written = p.config_written = p.eeprom_written = true;
    UnitInfo& i = session.info;
    i.comm_result = 1;
    i.hilo_result = 1;
    i.hilo_high = 35.5;
    i.hilo_low = 8.55;
    i.board_test_result = 1;
  }
  VirtualClock clock{0};
  testing::SessionStack stack{clock};
  UnitSession& session = stack.session;
  Scratch scratch;
};

// Sets the local time zone while it lives (the reports carry local dates).
struct LocalZone {
  explicit LocalZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~LocalZone() {
    if (had_)
      ::setenv("TZ", old_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  bool had_ = false;
  std::string old_;
};

TEST(Reports, BoardTestReportGolden) {
  LocalZone zone("UTC0");
  ReportBench b;
  EXPECT_EQ(board_report_path(b.session), b.scratch.dir.string() + "/SC8/SC8_0042.tst");
  EXPECT_EQ(board_report_text(b.session, 0),
            "MRUBT0694\n"
            "Test of MRU SC8 board  Thu Jan 01 00:00:00 1970\n"
            "\nserial :   42   vers : C   rev : B  code : 0  batch : lot-9\n"
            "\nTest Software Vorn 5.613 2024-03-26\n"
            "\nBoard ok\n"
            "\nVoltages    1.510    1.795    2.490    3.310    5.090   13.650  -13.950"
            "\nTemp       31.000\n"
            "\nMonitor burned, vers monhcc102.mot"
            "\nrun.bex written,vers mruv5611.bex"
            "\nmru.cfu written"
            "\nEEPROM  written"
            "\nCPLD    vers 7"
            "\nCommunication    tested OK\n"
            "\nHigh/low voltage tested OK :    35.500       8.550\n"
            "\nSensor interface tested OK\n");
}

// A report says "ok" only for what ran and passed, and names only the
// bring-up steps that finished.
TEST(Reports, BoardReportClaimsNothingThatDidNotRun) {
  ReportBench b;
  b.session.info.hilo_result = 0;  // no supply: the limits were not tested
  b.session.production.monitor_burned = false;
  b.session.production.eeprom_written = false;
  const std::string text = board_report_text(b.session, 0);
  EXPECT_NE(text.find("\nBoard NOT ok\n"), std::string::npos);
  EXPECT_NE(text.find("\nHigh/low voltage tested NOT OK\n"), std::string::npos);
  EXPECT_EQ(text.find("Monitor burned"), std::string::npos);
  EXPECT_EQ(text.find("EEPROM"), std::string::npos);
  EXPECT_NE(text.find("\nrun.bex written,vers mruv5611.bex"), std::string::npos);
  b.session.info.hilo_result = 1;
  b.session.info.comm_result = 2;
  EXPECT_NE(board_report_text(b.session, 0).find("\nBoard NOT ok\n"), std::string::npos);
}

// The SIx report takes the serial number from the board defaults and moves
// the defaults file on by one, never back: not to the unit's own slot + 1,
// and not below what the file holds. Its folder is made when missing; its
// date is the bench's local time.
TEST(Reports, SixReportTakesTheDefaultsSerialAndNeverMovesTheFileBack) {
  ReportBench b;
  LocalZone zone("UTC-1");  // an hour ahead of UTC
  UnitInfo& i = b.session.info;
  i.io_kind = 1;
  i.boards[1] = {97, 'B', 'A', 1, 0, 433};
  i.six_result = 2;  // the jig test did not run
  BoardDefault defaults;
  defaults.next_serial = 500;
  defaults.version = 'B';
  defaults.batch = "batch-sid";
  b.scratch.write("SID_brd.txt", "500 B A batch-sid\n");
  EXPECT_EQ(write_six_report(b.session, defaults), 1);
  EXPECT_EQ(b.scratch.read("sid/sid_0500.tst"),
            "MRUBT0695\r\nTest of MRU SID board  Thu Jan 01 01:00:00 1970\r\n"
            "serial :  500   vers : B   rev : A  code : 0\r\n"
            "\r\nTest Software Vorn 5.613 2024-03-26\r\n"
            "\r\nBoard NOT ok\r\n"
            "\r\nSID interface Not tested\r\n");
  EXPECT_EQ(b.scratch.read("SID_brd.txt"), "501 B A batch-sid\r\n");
  b.scratch.write("SID_brd.txt", "900 B A batch-sid\n");  // moved on since the defaults were read
  std::filesystem::remove(b.scratch.path("sid/sid_0500.tst"));
  EXPECT_EQ(write_six_report(b.session, defaults), 1);
  EXPECT_EQ(b.scratch.read("SID_brd.txt"), "900 B A batch-sid\r\n");
  i.six_result = 1;
  EXPECT_NE(six_report_text(b.session, defaults).find("\nBoard ok\n\nSID interface tested OK\n"),
            std::string::npos);
}

TEST(Reports, HardwareConfigurationReport) {
  ReportBench b;
  UnitInfo& i = b.session.info;
  i.serial = 24517;
  i.version_letter = 'w';
  i.boards[0] = {95, 'C', 'B', 3, 0, 41877};
  i.sensors[0] = {31, 150311};
  i.sensors[1] = {9999, 5};  // not in the sensor table: no line
  i.sensors[3] = {750, 1};   // serial 1: no serial shown
  i.six_result = 0;
  i.comm_result = 2;
  const std::string text = hw_report_text(b.session);
  EXPECT_EQ(text.rfind("T173098\n% HW Configuration report for Velkor MRU series instrument\n\n"
                       "Written          : Thu Jan 01 00:00:00 1970\n"
                       "Serial number    : 24517\n\n",
                       0),
            0u);
  EXPECT_NE(text.find("\nBoards installed :\n type : 95 SC8  vers: C rev: B  SW code:  3  Serial no: 41877\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n Roll  Rate Sensor    " + sensor_name(31) + "  Serial no: 150311\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Pitch Rate Sensor"), std::string::npos);
  EXPECT_NE(text.find("\n Roll  Accelerometer  " + sensor_name(750) + "  \n"), std::string::npos);
  EXPECT_NE(text.find("\n\nCommunication Not tested\n\nSensor interface tested NOT OK\n"),
            std::string::npos);
}

TEST(GyroCheck, ExampleFrequenciesAndColours) {
  EXPECT_EQ(mrg_frequency_text({100.0, 105.0, 120.0}),
            "Mrg freq:^1 100.0 105.0 120.0   ^5P-R:  5.0   ^5P-Y: -15.0   ^5R-Y: -20.0");
  EXPECT_EQ(mrg_frequency_text({100.0, 130.0, 80.0}),
            "Mrg freq:^1 100.0 130.0  80.0   ^3P-R: 30.0   ^3P-Y: 50.0   ^3R-Y: 20.0");
}

TEST(GyroCheck, FileTakesTheLastLineReadBeforeAllThreeWereFound) {
  std::istringstream file("11,0.5,100\nnot a line\n12,0.5,105\n11,0.5,101\n13,0.5,120\n11,0.5,999\n");
  const long serials[3] = {11, 12, 13};
  GyroFrequencies f;
  ASSERT_TRUE(read_mrg_frequencies(file, serials, f));
  EXPECT_DOUBLE_EQ(f.roll, 101);
  EXPECT_DOUBLE_EQ(f.yaw, 120);
  std::istringstream short_file("11,0,100\n12,0,105\n");
  EXPECT_FALSE(read_mrg_frequencies(short_file, serials, f));
}

// A unit of MRG modules in production: the query shows the check's line
// once after contact; a quiet query shows it, waits for a key, and marks it seen.
TEST(GyroCheck, InformationQueryShowsTheLineOnceAfterContact) {
  testing::Bench b(sim::SupplyModel::Pl601, true);
  std::string reply;
  detect_power_supply(b.session, reply);
  set_power_supply(b.session, 24, 0.3);
  const int codes[3] = {5, 8, 15};
  for (int i = 0; i < 3; ++i) b.unit->description().sensors[i] = {codes[i], 7001u + i};
  Scratch scratch;
  scratch.write("mrg.txt", "7001,1,100.0\n7002,1,105.0\n7003,1,120.0\n");
  b.session.production.options.mrg_frequency_file = scratch.path("mrg.txt");
  b.stack.options.production_mode = 1;
  b.session.production.gyro_check_due = true;
  send_text(*b.session.link, cat::kRawBinaryOn);
  query_unit_info(b.session, 0);
  EXPECT_NE(screen_text(b.session.con).find("Mrg freq: 100.0 105.0 120.0   P-R:  5.0"),
            std::string::npos)
      << screen_text(b.session.con);
  EXPECT_EQ(b.session.production.gyro_result, 1);
  EXPECT_FALSE(b.session.production.gyro_check_due);
  console_clear(b.session.con);
  KeyScript script = KeyScript::parse("x\n");
  b.session.con.script = &script;
  query_unit_info(b.session, 1);
  EXPECT_NE(screen_text(b.session.con).find("Mrg freq:"), std::string::npos);
  EXPECT_EQ(b.session.production.gyro_result, 2);
  EXPECT_TRUE(script.done());
  b.session.con.script = nullptr;
  // A sensor write makes the check due again: the next query runs it.
  ASSERT_EQ(default_sensor_config(b.session, 1), 0);
  EXPECT_TRUE(b.session.production.gyro_check_due);
  query_unit_info(b.session, 0);
  EXPECT_FALSE(b.session.production.gyro_check_due);
  b.unit->description().sensors[2].code = 31;  // one module of another kind
  b.session.production.gyro_check_due = true;
  query_unit_info(b.session, 1);
  EXPECT_EQ(b.session.production.gyro_result, -1);
}

}  // namespace
}  // namespace vorn
