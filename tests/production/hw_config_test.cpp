// The hardware configuration menu and the system configuration against a
// simulated unit: what the unit reports afterwards is what was written.
#include <string>

#include "production/board_init.h"
#include "production/hw_config.h"
#include "production/hw_menu.h"
#include "session/unit_tables.h"
#include "production_fixture.h"
#include "protocol/catalogue.h"
#include "unit/unit_info.h"

namespace vorn::production_test {
namespace {

class HwConfig : public ProductionFixture {};

TEST_F(HwConfig, AltHTakesAnySerialAndSendsItsHighPartAsTheMarker) {
  start(sc7_unit());
  // Into the menu, Alt+H: type, version, serial 70000, write, no virginizing; out.
  keys("x\n<Alt-h>\n<Return>\n<Return>\n70000\n<Return>\n<Return>\n<Return>\n.\n" + kQuiet);
  hw_config_menu(app(), app().config_copy);
  EXPECT_EQ(unit().serial, 70000u);  // 70000 - 65536 and the marker of the high part
  EXPECT_EQ(unit().type_code, 11);
  EXPECT_EQ(unit().hw_class, 1);
  EXPECT_EQ(unit().sw_level, 3);  // SC7 with its SID board
  EXPECT_EQ(unit().install_time, clock_.calendar_seconds());
  app().info.serial = 0;
  ASSERT_EQ(refresh_unit_info(app()), 0);
  EXPECT_EQ(app().info.serial, 70000);
}

TEST_F(HwConfig, KvsLineTypeSetsVariantOne) {
  sim::UnitDescription d = sc7_unit();
  d.boards[0].code = 95;  // SC8: the KVS line
  d.type_code = 29;
  d.variant = 0;
  d.kvs_variant = 5;
  start(d);
  build_type_choices(app(), controller_family(app().info.cpu_kind));
  keys("<Return>\n<Return>\n50017\n<Return>\n<Return>\n<Return>\n" + kQuiet);
  EXPECT_EQ(system_hw_config(app(), 0), 0);
  EXPECT_EQ(unit().kvs_variant, 1);
  EXPECT_EQ(unit().type_code, 29);
  EXPECT_EQ(unit().serial, 50017u);
}

TEST_F(HwConfig, EscapeSendsNothing) {
  start(sc7_unit());
  build_type_choices(app(), 1);
  keys("<Return>\n<Return>\n<Esc>\n" + kQuiet);
  EXPECT_EQ(system_hw_config(app(), 0), -1);
  EXPECT_EQ(unit().serial, 20001u);
}

TEST_F(HwConfig, NewMsidUnitOutsideImuModeKeepsItsOwnType) {
  sim::UnitDescription d = sc7_unit();
  d.boards[0].code = 101;  // MSID: a family without rows
  d.type_code = 15;
  d.variant = 3;
  d.serial = 20000;  // the first serial of the MRU line: a new unit
  start(d);
  keys("<Return>\nx\n.\n" + kQuiet);
  hw_config_menu(app(), app().config_copy);
  EXPECT_EQ(app().info.type_code, 15);
  EXPECT_EQ(app().info.variant, 3);
  EXPECT_EQ(kUnitTypes[app().info.type_row].code, 15);
}

TEST_F(HwConfig, AnotherControllerGetsNoMenu) {
  sim::UnitDescription d = sc7_unit();
  d.boards[0].code = 41;  // CPU
  start(d);
  keys(kQuiet);
  hw_config_menu(app(), app().config_copy);
  EXPECT_FALSE(screen_has(" A Auto config"));
}

TEST_F(HwConfig, KvsVariantAndOptionsReachTheUnit) {
  sim::UnitDescription d = sc7_unit();
  d.boards[0].code = 95;
  d.type_code = 29;
  start(d);
  // V: variant 2 (one step up from the default 1); O: options 77.
  keys("x\nV\n<Up>\n<Return>\nO\n77\n<Return>\n.\n" + kQuiet);
  hw_config_menu(app(), app().config_copy);
  EXPECT_EQ(unit().kvs_variant, 2) << screen();
  EXPECT_EQ(unit().options, 77);
}

TEST_F(HwConfig, VirginModeQueuesAutoConfigAfterTheRestart) {
  start(sc7_unit());
  // Z, yes, restart yes; Auto config then runs by itself: Esc at its type choice.
  // (No key stands ready during the restart's wait, which a key would end.)
  keys("x\nZ\ny\n<Return>\n<wait 60000>\n<Esc>\n.\n" + kQuiet);
  hw_config_menu(app(), app().config_copy);
  EXPECT_EQ(server_.unit(0).starts(), 1u);  // cleared, then one restart
  EXPECT_EQ(server_.unit(0).counters().restarts, 1);
  EXPECT_EQ(app().info.init_result, 0);  // the board initialisation sequence began
}

TEST_F(HwConfig, RingLaserUnitsAppendToTheGyroSerialFile) {
  sim::UnitDescription d = sc7_unit();
  d.boards[0].code = 95;
  d.type_code = 25;
  d.sensors[0] = {132, 150311};
  d.sensors[1] = {133, 1};
  start(d);
  app().settings.production_mode = 1;
  app().production.dither[0] = 555;
  app().production.q_factor[0] = 10000;
  const std::string path = share_file("Production documentation/Sensors/GG1320_serno.txt");
  write_file(path, "earlier\r\n");
  keys("<Return>\n<Return>\n50017\n<Return>\n<Return>\n<Return>\n<Return>\n" + kQuiet);
  EXPECT_EQ(system_hw_config(app(), 0), 0);
  const std::string text = read_file(path);
  EXPECT_EQ(text.rfind("earlier\r\n\r\nKVS 50017  150311-555-0.01000  MRG   -   -       ", 0), 0u)
      << text;
}

TEST_F(HwConfig, ClearEventLogWaitsForTheAcknowledgement) {
  start(sc7_unit());
  EXPECT_EQ(clear_event_log(app()), 0);
  EXPECT_TRUE(server_.unit(0).events(1).empty());
  EXPECT_TRUE(screen_has(" OK "));
}

TEST_F(HwConfig, AutoConfigEndToEnd) {
  start(sc7_unit());
  write_file(share_file("mb.cfu"), "T051008 new unit\r\n");
  // System configuration: type, version, serial 20123, write, no virginizing;
  // sensors: the two accelerometers' serial numbers kept, write.
  keys("<Return>\n<Return>\n20123\n<Return>\n<Return>\n<Return>\n"
       "<Return>\n<Return>\n<Return>\n"
       // the hardware configuration report under its proposed name, typed
       // after the sensor interface test has dropped the keys typed ahead
       "<wait 10>\n<Return>\n<wait 10>\n<Return>\n<wait 10>\n<Return>\n" + kQuiet);
  BoardDefaults defaults;
  auto_config(app(), defaults);
  EXPECT_EQ(app().info.init_result, 1);
  EXPECT_EQ(app().info.sensor_init_result, 1);
  // What the unit reports now.
  EXPECT_EQ(unit().serial, 20123u);
  EXPECT_EQ(unit().type_code, 11);
  EXPECT_EQ(unit().variant, 0);
  EXPECT_EQ(unit().version_letter, 'v');
  EXPECT_EQ(unit().hw_class, 1);
  EXPECT_EQ(unit().sensors[3].code, 550);
  EXPECT_EQ(unit().sensors[3].serial, 7001u);
  EXPECT_EQ(server_.unit(0).starts(), 1u);  // virginized, then restarted once
  EXPECT_EQ(server_.unit(0).file_store().files().count("mru.cfu"), 1u);
  EXPECT_EQ(app().info.serial, 20123);
  // The sensor interface and communication tests passed, so the report is filed.
  EXPECT_EQ(app().info.comm_result, 1);
  EXPECT_FALSE(screen_has("system NOT OK, no .cfg file written"));
  EXPECT_TRUE(std::filesystem::exists(app().unit_files.hw_report));
}

}  // namespace
}  // namespace vorn::production_test
