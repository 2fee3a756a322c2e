// Board initialisation and sensor set-up against a simulated unit, the board
// defaults and their files, and the records as bytes.
#include <unistd.h>

#include <string>
#include <vector>

#include "frame/production_commands.h"
#include "production/board_init.h"
#include "production/hw_menu.h"
#include "production/scan_code.h"
#include "production_fixture.h"
#include "session/unit_record.h"

namespace vorn::production_test {
namespace {

using Bytes = std::vector<uint8_t>;

// SetUp loads the board defaults once. Tests that write a board file first must call
// load_board_defaults again, or they would see the values from before the file existed.
class BoardInit : public ProductionFixture {
 protected:
  void SetUp() override {
    ProductionFixture::SetUp();
    load_board_defaults(app(), defaults_);
  }
  std::string board_file(const char* name) { return share_file("MruProd/work/board/" + std::string(name)); }
};

TEST_F(BoardInit, KeyboardSidWritesTheBoardAndAdvancesItsFile) {
  start(sc7_unit());
  // The serial on this line is used for the board, and the rest of the line is expected back
  // unchanged after the serial is advanced.
  write_file(board_file("SID_brd.txt"), "140 B A batch-7\r\n");
  load_board_defaults(app(), defaults_);
  // Every prompt is answered with Return, so the offered values are taken.
  keys("<Return>\n<Return>\n<Return>\n<Return>\n" + kQuiet);
  EXPECT_EQ(init_board(app(), defaults_, kSelectSid), 0);
  const sim::Board& b = unit().boards[1];
  EXPECT_EQ(b.code, 97);
  EXPECT_EQ(b.serial, 140u);
  EXPECT_EQ(b.version, 'B');
  EXPECT_EQ(defaults_.boards[kDefaultsSid].next_serial, 141);
  EXPECT_EQ(read_file(board_file("SID_brd.txt")), "141 B A batch-7\r\n");
  // The new contents pass through a ".part" copy, which must be gone once the file has been
  // replaced.
  EXPECT_FALSE(std::filesystem::exists(board_file("SID_brd.txt.part")));
}

TEST_F(BoardInit, BoardFileIsReplacedOnlyWhenItsNewCopyIsWhole) {
  start(sc7_unit());
  write_file(board_file("SP9_brd.txt"), "500 B A keep\r\n");
  // A directory at the ".part" path stops the copy from being written. The board record is still
  // sent (code 93 below), but the old file must stay as it was.
  std::filesystem::create_directories(board_file("SP9_brd.txt.part"));  // no copy can be made
  load_board_defaults(app(), defaults_);
  keys("<Return>\n<Return>\n<Return>\n<Return>\n" + kQuiet);
  EXPECT_EQ(init_board(app(), defaults_, kSelectSp9), 0);
  EXPECT_EQ(unit().boards[1].code, 93);
  EXPECT_EQ(read_file(board_file("SP9_brd.txt")), "500 B A keep\r\n");
}

TEST_F(BoardInit, DecliningSendsNothingAndKeepsTheFile) {
  start(sc7_unit());
  write_file(board_file("SIB_brd.txt"), "77 E B old\r\n");
  load_board_defaults(app(), defaults_);
  // Answering "n" at the fourth prompt declines the write, and init_board then returns the
  // selection instead of 0.
  keys("<Return>\n<Return>\n<Return>\nn\n" + kQuiet);
  EXPECT_EQ(init_board(app(), defaults_, kSelectSib), kSelectSib);
  EXPECT_EQ(unit().boards[1].code, 97);  // still the SID board
  EXPECT_EQ(read_file(board_file("SIB_brd.txt")), "77 E B old\r\n");
  EXPECT_EQ(defaults_.boards[kDefaultsSib].next_serial, 77);
}

// Only the selected boards' defaults may move. With no file for SC9 or DERU, both advance to 61,
// while the LTM and ZE6 entries and the LTM file stay as they were.
TEST_F(BoardInit, ControllersHaveDefaultsOfTheirOwn) {
  start(sc7_unit());
  write_file(board_file("LTM_brd.txt"), "300 C A ltm\r\n");
  load_board_defaults(app(), defaults_);
  const int ltm_before = defaults_.boards[kDefaultsLtm1].next_serial;
  const int ze6_before = defaults_.boards[kDefaultsZe6].next_serial;
  keys("<Return>\n<Return>\n<Return>\n<Return>\n<Return>\n<Return>\n<Return>\n<Return>\n" + kQuiet);
  EXPECT_EQ(init_board(app(), defaults_, kSelectSc9), 0);
  EXPECT_EQ(init_board(app(), defaults_, kSelectDeru), 0);
  EXPECT_EQ(defaults_.boards[kDefaultsLtm1].next_serial, ltm_before);
  EXPECT_EQ(defaults_.boards[kDefaultsZe6].next_serial, ze6_before);
  EXPECT_EQ(defaults_.boards[kDefaultsSc9].next_serial, 61);
  EXPECT_EQ(defaults_.boards[kDefaultsDeru].next_serial, 61);
  EXPECT_EQ(read_file(board_file("LTM_brd.txt")), "300 C A ltm\r\n");
  // The SC9 record goes to board slot 0 and the DERU record to slot 1.
  EXPECT_EQ(unit().boards[0].code, 94);
  EXPECT_EQ(unit().boards[1].code, 80);
}

TEST_F(BoardInit, ImuModeInitialisesAnMsidBoard) {
  start(sc7_unit());
  // With imu_unit set, the SC7 selection prompts for and writes an MSID board instead.
  app().contact.imu_unit = true;
  keys("<Return>\n<Return>\n<Return>\n<Return>\n" + kQuiet);
  EXPECT_EQ(init_board(app(), defaults_, kSelectSc7), 0);
  EXPECT_TRUE(screen_has("Init MSID board"));
  EXPECT_EQ(unit().boards[0].code, 101);
}

TEST_F(BoardInit, RingLaserGyroWithoutStoredValuesGetsDefaultDitherAndQ) {
  sim::UnitDescription d = sc7_unit();
  d.boards[0].code = 95;
  d.type_code = 25;  // KVS PC: ring-laser gyros, digital accelerometers
  d.variant = 0;
  d.sensors[0] = {132, 512};
  d.sensors[1] = {133, 513};
  d.sensors[2] = {134, 514};
  start(d);
  // Each gyro: serial, dither, Q kept; each accelerometer: serial, configure;
  // then write.
  std::string k;
  // Three Returns for each of the three gyros, then two for each of the three accelerometers, then
  // one to write.
  for (int i = 0; i < 3; ++i) k += "<Return>\n<Return>\n<Return>\n";
  for (int i = 0; i < 3; ++i) k += "<Return>\n<Return>\n";
  keys(k + "<Return>\n" + kQuiet);
  EXPECT_EQ(sensor_config(app(), 0, 0), 0);
  EXPECT_TRUE(screen_has("0.010000"));
  EXPECT_TRUE(screen_has("configuration written"));
  // The gyros had no stored dither or Q, so each gets 555 and 10000, and accelerometer slots 3 to
  // 5 get the digital readout code. The serial 512 from the unit description is kept.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(unit().dither[i], 555);
    EXPECT_EQ(unit().q_factor[i], 10000u);
    EXPECT_EQ(unit().sensors[3 + i].code, kReadoutDigitalAcce);
  }
  EXPECT_EQ(unit().sensors[0].serial, 512u);
}

TEST_F(BoardInit, DefaultSensorConfigReplacesReadoutCodes) {
  sim::UnitDescription d = sc7_unit();
  d.type_code = 13;  // MRU TC variant 3: module gyros, module and digital accelerometers
  d.variant = 3;
  start(d);
  // On this unit type and variant, the default configuration replaces the readout codes of gyro
  // slot 0 and accelerometer slot 3.
  EXPECT_EQ(default_sensor_config(app(), 0), 0);
  EXPECT_TRUE(screen_has("default sensor configuration written"));
  EXPECT_EQ(unit().sensors[0].code, kReadoutMrgRate);
  EXPECT_EQ(unit().sensors[2].serial, 3u);
  EXPECT_EQ(unit().sensors[3].code, kReadoutMrgAcce);
}

TEST_F(BoardInit, DigitalAcceWalksTheAxesUntilEscape) {
  start(sc7_unit());
  // x, y, z, then z again offered: Esc there.
  std::string k;
  for (int i = 0; i < 3; ++i) k += "<Return>\n<Return>\n<Return>\n<Return>\n";
  keys(k + "<Esc>\n" + kQuiet);
  // Esc on the repeated z prompt makes the call return -1, but the codes already entered for x
  // (slot 3) and z (slot 5) stay written.
  EXPECT_EQ(digital_acce_info(app(), -1), -1);
  EXPECT_EQ(unit().sensors[3].code, 551);
  EXPECT_EQ(unit().sensors[5].code, 551);
}

TEST_F(BoardInit, LtmBoardRecordCarriesItsSensors) {
  start(sc7_unit());
  // The typed 4242 and 99 are the serials of sensor slots 2 and 5. The LTM record itself goes to
  // board slot 5.
  keys("<Return>\n<Return>\n<Return>\n<Return>\n<Return>\n4242\n<Return>\n<Return>\n99\n<Return>\n<Return>\n" +
       kQuiet);
  EXPECT_EQ(init_ltm_board(app(), defaults_, 2), 2);
  EXPECT_EQ(unit().boards[5].code, 92);
  EXPECT_EQ(unit().sensors[2].code, 210);
  EXPECT_EQ(unit().sensors[2].serial, 4242u);
  EXPECT_EQ(unit().sensors[5].serial, 99u);
  EXPECT_EQ(defaults_.boards[kDefaultsLtm2].next_serial, 61);
}

TEST_F(BoardInit, ScannedLabelFromTheScannerTerminal) {
  start(sc7_unit());
  // Scan table: label ranges 20-1 to 20-999 are SIB boards, 21-100 to 21-999 are SID boards.
  write_file(board_file("PCB_brd.txt"), "20-1 : 20-999 SIB E B\r\n21-100 : 21-999 SID B A\r\n");
  const std::string link = share_ + "-scanner";
  write_file(share_file("codes.txt"), "");
  ASSERT_EQ(server_.add_scanner(link, share_file("codes.txt")), std::nullopt);
  // VORN_COM5 points scanner port 5 at the simulated scanner's link.
  setenv("VORN_COM5", link.c_str(), 1);
  app().settings.scanner_port = 5;
  open_scanner_port(app());
  ASSERT_EQ(app().production.scanner_open, 1);
  bool typed = false;
  // Runs after each serve and types the label once the scan prompt is on screen. The typed flag
  // makes sure it is sent only once.
  clock_.after_serve = [&] {
    if (typed || !screen_has("Scan or keyboard entry ?")) return;
    server_.scanner()->take("21-123\n");
    typed = true;
  };
  keys("<wait 5000>\n<Return>\n" + kQuiet);
  // SIB was selected, but the label decides: 21-123 falls in the SID range, so a SID board with
  // serial 21*1000000+123 = 21000123 is written.
  EXPECT_EQ(init_board(app(), defaults_, kSelectSib), 0);  // the label names a SID board
  EXPECT_EQ(unit().boards[1].code, 97);
  EXPECT_EQ(unit().boards[1].serial, 21000123u);
  EXPECT_EQ(app().production.board_text[1], "QRcode");
}

TEST(ScanCode, LabelsAndTheTable) {
  const std::string table = ::testing::TempDir() + "PCB_brd_" + std::to_string(::getpid()) + ".txt";
  // The unreadable first line of the table has to be skipped without stopping the lookup.
  std::ofstream(table) << "bad line\n20-1 : 20-999 SIB E B\n21-100 : 21-999 SID B A\n";
  struct Case {
    const char* text;
    bool found;
    int64_t serial;
    const char* board;
  };
  const Case cases[] = {
      {"21-123", true, 21000123, "SID"},
      {"21-123\r", true, 21000123, "SID"},
      {"20-5", true, 20000005, "SIB"},
      {"19-5", false, 0, ""},           // below the labels
      {"31-0", false, 0, ""},           // above them
      {"21-99", false, 0, ""},          // no line covers it
      {"20-99999999999", false, 0, ""}, // computed in 64 bits: far above
      {"21-4294967419", false, 0, ""},  // in 32 bits it would wrap to 21 000 123
      {"2-", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScanCode code;
    EXPECT_EQ(parse_scan_code(c.text, code, table), c.found);
    if (!c.found) continue;
    EXPECT_EQ(code.serial, c.serial);
    EXPECT_EQ(code.board, c.board);
  }
  ScanCode none;
  // Without a table file, even a well-formed label is not found.
  EXPECT_FALSE(parse_scan_code("21-123", none, table + ".missing"));
  std::remove(table.c_str());
}

TEST(Records, LengthsAndLayouts) {
  // The serial 0x01020304 is written most significant byte first in bytes 6 to 9.
  EXPECT_EQ(board_record(2, 97, 'B', 'A', 0x01020304),
            (Bytes{31, 1, 2, 97, 'B', 'A', 1, 2, 3, 4, 0, 0, 0}));
  const Bytes ltm = ltm_record(16, 92, 'C', 'B', 300, 210, 4242, 5205, 99);
  ASSERT_EQ(ltm.size(), kLtmRecordLength);
  // From byte 10: sensor code 210 as two bytes, 4242 = 0x1092 as four, 5205 = 0x1455 as two, 99 as
  // four, then two zero bytes, all most significant byte first.
  EXPECT_EQ(Bytes(ltm.begin() + 10, ltm.end()),
            (Bytes{0, 210, 0, 0, 0x10, 0x92, 0x14, 0x55, 0, 0, 0, 99, 0, 0}));
  UnitInfo info;
  info.serial = 70000;
  Bytes system = system_record(info, 0);
  ASSERT_EQ(system.size(), 23u);
  // Bytes 10 and 11 hold the low 16 bits of the serial: 70000 - 65536 = 4464 = 0x1170. Being above
  // 65536 also sets bit 0x02 of byte 15.
  EXPECT_EQ(Bytes(system.begin() + 10, system.begin() + 16), (Bytes{0x11, 0x70, 0, 5, 0xBE, 0x06}));
  info.serial = 65536;  // the marker's rule as the unit reads it: above 65536 only
  system = system_record(info, 0);
  EXPECT_EQ(Bytes(system.begin() + 10, system.begin() + 16), (Bytes{0, 0, 0, 5, 0xBE, 0x04}));
  EXPECT_EQ(sensor_record(info, ProductionState{}).size(), kSensorRecordLength);
}

TEST(BoardDefaultsFile, LinesReadWithBounds) {
  BoardDefaults d;
  // The batch text is cut to 23 characters, and the third field is read as the revision.
  read_board_default_line(kDefaultsSid, "412 C D " + std::string(60, 'b'), d);
  EXPECT_EQ(d.boards[kDefaultsSid].next_serial, 412);
  EXPECT_EQ(d.boards[kDefaultsSid].revision, 'D');
  EXPECT_EQ(d.boards[kDefaultsSid].batch, std::string(23, 'b'));
  // The ZE6 line carries two further numbers, read into jb_value1 and jb_value2.
  read_board_default_line(kDefaultsZe6, "61 C A 7 9", d);
  EXPECT_EQ(d.jb_value1, 7);
  EXPECT_EQ(d.jb_value2, 9);
  // A line that cannot be read leaves the SIB's next serial at 60.
  read_board_default_line(kDefaultsSib, "x", d);
  EXPECT_EQ(d.boards[kDefaultsSib].next_serial, 60);
}

}  // namespace
}  // namespace vorn::production_test
