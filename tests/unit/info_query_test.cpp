// The information query against a simulated unit: the record's layouts by
// software version, naming through the tables, the printout, the words kept
// with the record, and what a missing record leaves.
#include <gtest/gtest.h>

#include <string>

#include "session/unit_files.h"
#include "unit/unit_info.h"
#include "unit_fixture.h"

namespace vorn::testing {
namespace {

// InfoQueryTest connects a simulated unit and runs the query against it. info() gives the record
// that the query fills.
class InfoQueryTest : public UnitFixture {
 protected:
  // quiet 1 prints nothing. In these tests the query returns 0 on success and -2 when no record
  // arrives, or when the record's serial is not taken as a unit.
  int query(sim::UnitDescription d, int quiet = 1) {
    connect(std::move(d));
    return query_unit_info(app(), quiet);
  }
  const UnitInfo& info() { return app().info; }
};

// This counts the further board slots, from slot 3 up, whose serial carries the 900+slot marker
// that the layout test writes. The count shows how many further boards a layout decoded.
int filled_further_boards(const UnitInfo& info) {
  int n = 0;
  for (int slot = 3; slot < kBoardSlots; ++slot) n += info.boards[slot].serial == 900u + slot;
  return n;
}

struct LayoutCase {
  const char* file;
  int sw_version;
  bool older_volts;
  int further_boards;
  int jb_type;
  const char* jb_line;  // the printout's junction box line starts so
};

// Every further board slot is described, so the count shows how many the
// layout carries; the error words show whether the layout has them.
TEST_F(InfoQueryTest, DecodesEveryLayoutBySoftwareVersion) {
  // The software version picks the layout. For current.unit, 5399 and 5501 decode five further
  // boards while 5403 and 5500 decode three. The junction box line's "code" part appears for 5400
  // and 5399 but not for 5402 or 5403.
  const LayoutCase cases[] = {
      {"old5320.unit", 5320, false, 3, 3, "JBx : JB3 : 745  code  1"},
      {"old5400.unit", 5400, true, 0, 6, "JBx : ZE6 : 1240  code  3"},
      {"old5400.unit", 5402, true, 0, 6, "JBx : ZE6 : 1240"},
      {"current.unit", 5399, false, 5, 4, "JBx : JB4 : 812  code  2"},
      {"current.unit", 5403, false, 3, 4, "JBx : JB4 : 812"},
      {"current.unit", 5500, false, 3, 4, "JBx : JB4 : 812"},
      {"current.unit", 5501, false, 5, 4, "JBx : JB4 : 812"},
      {"current.unit", 1999, false, 5, 4, "JBx : JB4 : 812  code  0"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.sw_version));
    // SetUp and TearDown are called by hand, so each case gets a fresh App and pipe; TearDown
    // resets the App.
    SetUp();
    sim::UnitDescription d = unit_file(c.file);
    d.sw_version = c.sw_version;
    // The boards in slots 3 to 7 all carry serial 900+slot, which filled_further_boards looks for.
    for (int slot = 3; slot < 8; ++slot) d.boards[slot] = {40 + slot, 'A', 'B', slot, 900u + slot};
    // The high last error word shows whether the layout carries an eighth error word.
    d.error_words = {1, 2, 3, 4, 5, 6, 7, 0x80000000};
    ASSERT_EQ(query(d, 0), 0);

    EXPECT_EQ(info().sw_version, c.sw_version);
    EXPECT_EQ(info().serial, static_cast<int32_t>(d.serial));
    EXPECT_EQ(info().jb_type, c.jb_type);
    EXPECT_TRUE(screen_has(c.jb_line));
    EXPECT_EQ(filled_further_boards(info()), c.further_boards);
    EXPECT_EQ(app().data_channel, d.data_channel);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(info().volts[i], d.volts[i], 0.004) << i;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(info().temps[i], d.temps[i], 0.04) << i;
    // The older voltage layout keeps raw analog values instead, and leaves the ninth volt and the
    // eighth error word at zero.
    if (c.older_volts) {
      EXPECT_NE(info().raw_analog[4], 0);
      EXPECT_EQ(info().volts[8], 0.0);
      EXPECT_EQ(info().error_words[7], 0u);
    } else {
      EXPECT_NEAR(info().volts[8], d.volts[8], 0.001);
      EXPECT_EQ(info().error_words[7], 0x80000000u);
      EXPECT_TRUE(screen_has("Err :  00000001 00000002"));
    }
    TearDown();
  }
}

TEST_F(InfoQueryTest, OlderSoftwareCarriesTheJunctionBoxInBoardSlotSix) {
  sim::UnitDescription d = unit_file("current.unit");
  d.sw_version = 5300;
  // In software 5300 the junction box lands in board slot kJunctionBoxSlot with code 'T'. The
  // fields taken from it give type 4, serial 5123 and code 0.
  d.junction_box = {0, 0, 5123, 0, 'C', 'D'};
  ASSERT_EQ(query(d), 0);
  const BoardInfo& slot = info().boards[kJunctionBoxSlot];
  EXPECT_EQ(slot.code, 'T');
  EXPECT_EQ(slot.serial, 5123u);
  EXPECT_EQ(slot.version, 'C');
  EXPECT_EQ(info().jb_serial, 5123);
  EXPECT_EQ(info().jb_type, 4);
  EXPECT_EQ(info().jb_code, 0);
}

TEST_F(InfoQueryTest, PrintsTheRecord) {
  sim::UnitDescription d = unit_file("current.unit");
  ASSERT_EQ(query(d, 0), 0);
  EXPECT_TRUE(screen_has("Info from Unit:  " + date_text(info().unit_time)));
  // The line is longer than the screen: its end is cut.
  EXPECT_TRUE(screen_has("SW  : 5611  Serno: 24517  Type: MRU TH.w  SwLev: 3  Build: " +
                         date_text(d.build_date).substr(0, 19)));
  EXPECT_TRUE(screen_has("Stat: x100001 = Normal  Opt: 2  Acc.time: 2018 hours"));
  EXPECT_TRUE(screen_has("Brd1: SC8 : C B  code  3 serno 41877"));
  EXPECT_TRUE(screen_has("Brd2: SID : B A  code  1 serno 40212"));
  EXPECT_TRUE(screen_has(" V2"));
  EXPECT_TRUE(screen_has("Brd4: PW2 : A A  code  2 serno 3071"));
  EXPECT_TRUE(screen_has("Brd5: LTM1: B C  code  1 serno 1187"));
  EXPECT_FALSE(screen_has("Brd6:"));
  EXPECT_TRUE(screen_has("Rate_sens_2: mMRG03            serno   150313"));
  EXPECT_TRUE(screen_has("Acce_sens_0: Sunstrand QA 750  serno    88121"));
  EXPECT_TRUE(
      screen_has("Volt:     1.51    1.80    2.50    3.30    5.08   15.02  -14.97   24.10    3.31"));
  EXPECT_TRUE(screen_has("Temp:    38.25   37.90   38.60   35.10   33.75"));

  // The title is made of the type code, variant, type name and serial: "15 3 MRU TH.w 24517".
  EXPECT_EQ(info().title, "15 3 MRU TH.w 24517");
  EXPECT_EQ(info().cpu_name, "SC8");
  EXPECT_EQ(info().cpu_kind, 8);
  EXPECT_EQ(info().cpu_board_word, 8);
  EXPECT_EQ(info().io_name, "SID");
  EXPECT_EQ(info().io_kind, 1);
  EXPECT_EQ(info().valid, 1);
  EXPECT_EQ(info().calibration_state, 1);
  // A valid record with a unit serial is copied into the configuration, the unit files and the
  // last directory unit.
  EXPECT_EQ(app().config.unit_number, 24517);
  EXPECT_EQ(app().config.annotation, "Survey vessel config 2024-03");
  EXPECT_EQ(app().config.vessel_info, "MV Nordkapp Explorer, mounted at CG");
  EXPECT_EQ(app().unit_files.serial, 24517);
  EXPECT_EQ(info().last_directory_unit, 24517);
  EXPECT_NE(frontend_.caption.find("15 3 MRU TH.w 24517"), std::string::npos);
}

TEST_F(InfoQueryTest, QuietQueryPrintsNothing) {
  ASSERT_EQ(query(unit_file("current.unit"), 1), 0);
  EXPECT_FALSE(screen_has("Info from Unit"));
}

TEST_F(InfoQueryTest, SerialAtTheThresholdIsValidButNotAUnit) {
  // A serial of 20000 leaves the record valid, but the query returns -2 and changes none of the
  // unit-bound fields: unit_number stays 77, calibration_state stays -1 and unit_files.serial
  // stays 0.
  sim::UnitDescription d = unit_file("current.unit");
  d.serial = 20000;
  app().config.unit_number = 77;
  app().info.calibration_state = -1;
  EXPECT_EQ(query(d), -2);
  EXPECT_EQ(info().valid, 1);
  EXPECT_EQ(info().serial, 20000);
  EXPECT_EQ(app().config.unit_number, 77);
  EXPECT_EQ(info().calibration_state, -1);
  EXPECT_EQ(app().unit_files.serial, 0);
}

TEST_F(InfoQueryTest, ModeFollowsTheHighestModeBit) {
  sim::UnitDescription d = unit_file("current.unit");
  d.status_word = 0x2 | 0x8;
  ASSERT_EQ(query(d), 0);
  EXPECT_EQ(info().unit_mode, 3);
  EXPECT_EQ(info().unit_status_word, 0xAu);

  // Each case is traced from the highest of the four low mode bits: 0x1 gives 0 and 0xF gives 3.
  // With none of those bits set (0x0 or 0x10), the mode given before is kept.
  struct {
    uint32_t word;
    int before, mode;
  } cases[] = {{0x1, 5, 0}, {0x2, 5, 1}, {0x6, 0, 2}, {0xF, 0, 3}, {0x0, 2, 2}, {0x10, 5, 5}};
  for (const auto& c : cases) EXPECT_EQ(mode_from_status(c.word, c.before), c.mode) << c.word;
}

TEST_F(InfoQueryTest, UnknownProcessorBoardKeepsItsName) {
  sim::UnitDescription d = unit_file("current.unit");
  // When the board codes are not in the tables, cpu_name, cpu_kind and io_name keep their earlier
  // values. Only io_kind becomes -1.
  d.boards[0].code = 50;  // a board, but no processor board
  d.boards[1].code = 42;
  app().info.cpu_name = "SC9";
  app().info.cpu_kind = 9;
  app().info.io_name = "SIB";
  ASSERT_EQ(query(d), 0);
  EXPECT_EQ(info().cpu_name, "SC9");
  EXPECT_EQ(info().cpu_kind, 9);
  EXPECT_EQ(info().io_kind, -1);
  EXPECT_EQ(info().io_name, "SIB");
}

TEST_F(InfoQueryTest, DataChannelOfTheLink) {
  sim::UnitDescription d = unit_file("current.unit");
  d.data_channel = 3;
  ASSERT_EQ(query(d), 0);
  EXPECT_EQ(app().data_channel, 3);

  // In UDP mode the data channel is 9, whatever the record says.
  app().link->udp_mode = 1;
  ASSERT_EQ(query_unit_info(app(), 1), 0);
  EXPECT_EQ(app().data_channel, 9);

  // SetUp brings back a fresh App, which clears udp_mode before the next query.
  SetUp();
  d.data_channel = 15;  // beyond the unit's channels: its Ethernet channel
  ASSERT_EQ(query(d), 0);
  EXPECT_EQ(app().data_channel, 9);
}

TEST_F(InfoQueryTest, TitleByFamilyAndUnknownTypes) {
  struct Case {
    int type, variant, kvs;
    const char* title;
    int row_index;
  } cases[] = {
      {27, 1, 2, "27 1 KVS PB.w 24517 Compass", 45},
      {33, 1, 0, "33 1 oMRU NA.w 24517", 35},
      {63, 0, 0, "MRU not connected", 52},  // family 4 names no title
      {99, 0, 0, "? 24517", 7},             // unknown: first row, index kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUp();
    sim::UnitDescription d = unit_file("current.unit");
    d.type_code = c.type;
    d.variant = c.variant;
    d.kvs_variant = c.kvs;
    app().info.type_row_index = 7;
    ASSERT_EQ(query(d), 0);
    EXPECT_EQ(info().title, c.title);
    EXPECT_EQ(info().type_row_index, c.row_index);
    if (c.type == 99) {
      // For the unknown type, unit_type_row falls back to the first table row, while
      // type_row_index keeps 7.
      EXPECT_EQ(&unit_type_row(info()), &kUnitTypes[0]);
    }
    TearDown();
  }
}

TEST_F(InfoQueryTest, FlagWordSetsTheConfigurationOrigin) {
  struct Case {
    int sw;
    uint32_t flags;
    int origin_before, origin;
  } cases[] = {
      {5611, 0x2, 1, kConfigVirgin},
      {5611, 0x4, 1, kConfigDefaultIp},
      {5611, 0x6, 1, kConfigVirgin},
      {5611, 0x0, 9, kConfigDefault},
      {5611, 0x0, 3, 3},
      {5200, 0x2, 1, 1},  // no flag word before 5201
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + " " + std::to_string(c.flags));
    SetUp();
    sim::UnitDescription d = unit_file("current.unit");
    d.sw_version = c.sw;
    d.flag_word = c.flags;
    app().config.origin = c.origin_before;
    ASSERT_EQ(query(d), 0);
    EXPECT_EQ(app().config.origin, c.origin);
    if (c.origin == kConfigVirgin) {
      // A virgin origin also replaces the annotation with "Virgin configuration".
      EXPECT_EQ(app().config.annotation, "Virgin configuration");
    }
    TearDown();
  }
}

TEST_F(InfoQueryTest, SpecialUnitsAndCalibrationText) {
  struct Case {
    uint32_t sensor_serial;
    uint32_t serial;
    const char* unit_text;
    int special, calibration;
  } cases[] = {
      {11, 24517, "calibrated ~-", 1, -1},
      {150311, 40001, "calibrated", 1, 0},
      {150311, 24517, "~+ but not said", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit_text);
    SetUp();
    sim::UnitDescription d = unit_file("current.unit");
    d.sensors[0].serial = c.sensor_serial;
    d.serial = c.serial;
    d.unit_text = c.unit_text;
    ASSERT_EQ(query(d), 0);
    EXPECT_EQ(info().special_unit, c.special);
    EXPECT_EQ(info().calibration_state, c.calibration);
    TearDown();
  }
}

TEST_F(InfoQueryTest, PageTextsAreCutToTheirFields) {
  sim::UnitDescription d = unit_file("current.unit");
  d.annotation = std::string(200, 'a');
  d.unit_text = std::string(246, 'u');
  ASSERT_EQ(query(d), 0);
  // The annotation is cut to 78 characters, while the 246-character unit text is kept whole.
  EXPECT_EQ(app().config.annotation, std::string(78, 'a'));
  EXPECT_EQ(app().config.unit_text, std::string(246, 'u'));
}

// Characters from the unit in the printout are data: a "^" version letter or
// board mark is a glyph that swallows nothing, a control byte a blank.
TEST_F(InfoQueryTest, PrintoutShowsUnitCharactersAsData) {
  sim::UnitDescription d = unit_file("current.unit");
  d.version_letter = '^';
  d.boards[0].version = '^';
  // The newline revision of board 1 prints as a blank after the "^" version.
  d.boards[0].revision = '\n';
  d.junction_box.version = '^';
  ASSERT_EQ(query(d, 0), 0);
  EXPECT_TRUE(screen_has("Type: MRU TH.^  SwLev: 3"));
  EXPECT_TRUE(screen_has("Brd1: SC8 : ^    code  3 serno 41877"));
  EXPECT_TRUE(screen_has("Brd2: SID : B A  code  1 serno 40212"));
  EXPECT_TRUE(screen_has("JBx : JB4 : 812  code  2 , "));
  EXPECT_TRUE(screen_has(" ^ "));

  // A newline version letter prints as a blank in the printout. In the caption it leaves "MRU TH."
  // followed by two blanks before the serial.
  d.version_letter = '\n';
  SetUp();
  ASSERT_EQ(query(d, 0), 0);
  EXPECT_TRUE(screen_has("Type: MRU TH.   SwLev: 3"));
  EXPECT_NE(frontend_.caption.find("MRU TH.  24517"), std::string::npos);
}

TEST_F(InfoQueryTest, MissingRecordLeavesTheRecordInvalid) {
  sim::UnitDescription d = unit_file("current.unit");
  // The unit stays silent to command 32 with sub 0x87, so no record arrives: the query returns -2,
  // valid is 0 and the title is "MRU not connected". Origin 9 becomes default and the unit's
  // output is left off.
  d.faults.silent_command = 32;
  d.faults.silent_sub = 0x87;
  app().config.origin = 9;
  EXPECT_EQ(query(d, 0), -2);
  EXPECT_EQ(info().valid, 0);
  EXPECT_EQ(info().title, "MRU not connected");
  EXPECT_EQ(app().config.annotation, "Survey vessel config 2024-03");  // earlier pages kept
  EXPECT_EQ(app().config.origin, kConfigDefault);
  EXPECT_TRUE(screen_has("..got no info from MRU... :("));
  EXPECT_FALSE(unit_->output_on());

  // With verbose on, a failed query also prints what came back after "answ: ".
  app().settings.verbose = 1;
  EXPECT_EQ(query_unit_info(app(), 0), -2);
  EXPECT_TRUE(screen_has("answ: "));
}

TEST_F(InfoQueryTest, ImuGivesTheShortRecordAndItsOutputChannel) {
  sim::UnitDescription d = unit_file("imu.unit");
  app().config.annotation = "left from before";
  ASSERT_EQ(query(d, 0), 0);
  // An IMU gives a short record: software 214, its own board name "MSID" with io_kind -1, no
  // second board and no voltages.
  EXPECT_EQ(info().sw_version, 214);
  EXPECT_EQ(info().serial, 30417);
  EXPECT_EQ(info().title, "IMU not connected");  // family 4 keeps it
  EXPECT_EQ(info().cpu_name, "MSID");
  EXPECT_EQ(info().cpu_kind, 50);
  EXPECT_EQ(info().io_kind, -1);
  EXPECT_EQ(info().boards[0].serial, 50220u);
  // The annotation left from before is emptied. The origin becomes default IP, and output channel
  // 0 is filled from the record.
  EXPECT_EQ(app().config.annotation, "");
  EXPECT_EQ(app().config.unit_text, "calibrated 2022-07-11 ~+");
  EXPECT_EQ(app().config.origin, kConfigDefaultIp);
  EXPECT_EQ(app().data_channel, 0);
  const ChannelConfig& ch = app().config.channels[0];
  EXPECT_EQ(ch.protocol, 0);
  EXPECT_EQ(ch.interval, 5);
  EXPECT_EQ(ch.token, 41);
  ASSERT_EQ(ch.var_count, 10);
  EXPECT_EQ(ch.vars[6].number, 152);
  EXPECT_EQ(ch.vars[6].type, 3);
  EXPECT_EQ(ch.vars[9].number, 179);
  EXPECT_EQ(ch.vars[9].type, 1);
  EXPECT_TRUE(screen_has("Brd1: MSID: A A  code  1 serno 50220"));
  EXPECT_FALSE(screen_has("Brd2:"));
  EXPECT_FALSE(screen_has("Volt:"));

  // Board code 99 is not in the tables, so the IMU's processor board name is "msid" in lowercase.
  d.serial = 1234;  // an IMU's record counts whatever its serial
  d.boards[0].code = 99;
  SetUp();
  ASSERT_EQ(query(d), 0);
  EXPECT_EQ(info().cpu_name, "msid");
}

// clear_unit_info zeroes the identity, all boards, all sensors and the processor board fields.
// jb_serial and title keep their values.
TEST(ClearUnitInfo, ClearsIdentityBoardsSensorsAndProcessorBoardOnly) {
  UnitInfo info;
  info.sw_version = 5611;
  info.type_code = info.spare_byte_12 = 7;
  info.serial = 24517;
  info.build_date = 99;
  info.boards[7] = {95, 'A', 'B', 1, 0, 12};
  info.sensors[10] = {31, 5};
  info.jb_serial = 812;
  info.title = "kept";
  info.cpu_name = "SC8";
  info.cpu_kind = 8;
  clear_unit_info(info);
  EXPECT_EQ(info.sw_version, 0);
  EXPECT_EQ(info.type_code, 0);
  EXPECT_EQ(info.spare_byte_12, 0);
  EXPECT_EQ(info.serial, 0);
  EXPECT_EQ(info.build_date, 0);
  EXPECT_EQ(info.boards[7].code, 0);
  EXPECT_EQ(info.boards[7].serial, 0u);
  EXPECT_EQ(info.sensors[10].code, 0);
  EXPECT_EQ(info.jb_serial, 812);
  EXPECT_EQ(info.title, "kept");
  // The processor board belongs to the unit that is forgotten.
  EXPECT_EQ(info.cpu_kind, 0);
  EXPECT_EQ(info.cpu_name, "");
}

}  // namespace
}  // namespace vorn::testing
