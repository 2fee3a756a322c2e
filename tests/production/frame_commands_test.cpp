// The frame's production commands: F8 on the main menu and the start-up of
// the power supply mode (option -7) with the code scanner's port.
#include <string>

#include "console/keycodes.h"
#include "frame/main_menu.h"
#include "frame/production_commands.h"
#include "production_fixture.h"

namespace vorn::production_test {
namespace {

// ProductionFixture is reused as is: the simulated unit, the scratch share, typed keys and screen
// checks.
class FrameCommands : public ProductionFixture {};

TEST_F(FrameCommands, F8OpensTheBuildMenuWithTheProductionRight) {
  start(sc7_unit());
  app().settings.access_level = 7;
  keys("x\n.\n" + kQuiet);
  MenuState state;
  // Any panel code set beforehand is replaced: after F8 with the right it is kPanelEverything.
  state.panel_code = 4;
  menu_dispatch(app(), state, key::fkey(8));
  EXPECT_TRUE(screen_has(" F10 Init DeRu"));
  EXPECT_EQ(state.panel_code, kPanelEverything);
}

TEST_F(FrameCommands, F8WithoutTheRightOrWithoutABoardDoesNothing) {
  start(sc7_unit());
  // Level 3 is refused, while level 7 opened the menu in the case above.
  app().settings.access_level = 3;
  keys("x\n" + kQuiet);
  MenuState state;
  menu_dispatch(app(), state, key::fkey(8));
  EXPECT_TRUE(screen_has("Wrong authorization level"));
  EXPECT_FALSE(screen_has(" A Auto config"));
  app().settings.access_level = 7;
  // With the first board's code cleared, F8 finds no CPU, even with the right.
  app().info.boards[0].code = 0;
  menu_dispatch(app(), state, key::fkey(8));
  EXPECT_TRUE(screen_has("No CPU found"));
}

TEST_F(FrameCommands, PowerSupplyModeOpensTheScannerAndTakesUdp) {
  const std::string link = share_ + "-scanner";
  write_file(share_file("codes.txt"), "");
  // std::nullopt from add_scanner means the scanner link was set up.
  ASSERT_EQ(server_.add_scanner(link, share_file("codes.txt")), std::nullopt);
  // VORN_COM5 maps COM5 to the scanner link, matching scanner_port 5.
  setenv("VORN_COM5", link.c_str(), 1);
  app().settings.power_supply_mode = 1;
  app().settings.scanner_port = 5;
  keys(kQuiet);
  power_supply_start(app());
  EXPECT_TRUE(screen_has("Detecting Power Supply ..."));
  EXPECT_EQ(app().production.scanner_open, 1);
  // Once the scanner is open, com_port is -1 and the link runs in UDP mode.
  EXPECT_EQ(app().settings.com_port, -1);
  EXPECT_EQ(app().link->udp_mode, 1);
}

TEST_F(FrameCommands, AScannerPortThatDoesNotOpenIsSaid) {
  // COM6 points at a path nothing serves, so the open fails and scanner_open stays 0.
  setenv("VORN_COM6", (share_ + "-nothing").c_str(), 1);
  app().settings.scanner_port = 6;
  keys(kQuiet);
  open_scanner_port(app());
  EXPECT_TRUE(screen_has("could not open COM6 for QR scan"));
  EXPECT_EQ(app().production.scanner_open, 0);
}

}  // namespace
}  // namespace vorn::production_test
