// The information panel through the text grid: both layouts, the status
// line with its bit texts, the message line, the caption, and the idle
// listener's hook driving the status line from an unasked status message.
#include <gtest/gtest.h>

#include <string>

#include "frame/main_menu.h"
#include "unit/info_panel.h"
#include "unit/unit_info.h"
#include "unit_fixture.h"

namespace vorn::testing {
namespace {

// PanelTest starts every test from the same unit record, contact text, configuration and port
// settings, so each expected screen column can be written out literally; at() reads 1-based
// columns, so at(2, 4, 14) is row 4 from column 2 onward.
class PanelTest : public UnitFixture {
 protected:
  void SetUp() override {
    // The base fixture must run first, because the assignments below overwrite App fields that it
    // sets up.
    UnitFixture::SetUp();
    App& a = app();
    // A link_state of 0 makes the unit line show the title; UnitLineByContactState shows -1 and 3
    // replacing it.
    a.link_state = 0;
    a.info.title = "15 3 MRU TH.w 24517";
    a.info.serial = 24517;
    a.info.unit_mode = 0;
    // With unit_mode 0, this word gives just "Status: Normal" on row 4 in FullLayout.
    a.info.unit_status_word = 0x1;
    a.contact.unit_identity = "MRU5 5.06.11 Apr 12 2023 vorn unit";
    a.config.annotation = "Survey vessel";
    a.config.origin = kConfigDefault;
    // Port 3, baud index 7 and parity 2 come out as "COM3, 115200, E" in FullLayout and in the
    // caption.
    a.settings.com_port = 3;
    a.settings.baud_index = 7;
    a.settings.parity = 2;
    // angle_unit 1 is shown as "Ang mode: deg".
    a.settings.angle_unit = 1;
  }
  // Columns col..col+n-1 of a row.
  std::string at(int col, int r, size_t n) const { return row(r).substr(col - 1, n); }
  // status_bits_text writes into the caller's buffer and returns it, which the StatusBitTexts test
  // also relies on when it passes an 8-byte buffer.
  std::string status(uint32_t word, bool imu = false) {
    char text[kStatusTextSize];
    return status_bits_text(word, imu, text, sizeof text);
  }
};

TEST_F(PanelTest, FullLayout) {
  // panel_update returns the section codes it drew. The pending flags in app().panel are zero
  // afterwards, so nothing is left to redraw.
  EXPECT_EQ(panel_update(app(), 0, kPanelEverything), kPanelEverything);
  EXPECT_EQ(app().panel.flags, 0);
  EXPECT_EQ(at(20, 1, 11), " Unit info ");
  EXPECT_EQ(at(61, 1, 11), " VORN info ");
  EXPECT_EQ(at(2, 2, 21), "Annot : Survey vessel");
  EXPECT_EQ(at(2, 3, 27), "Unit  : 15 3 MRU TH.w 24517");
  EXPECT_EQ(at(52, 2, 14), "Ang mode: deg ");
  EXPECT_EQ(at(2, 4, 14), "Status: Normal");
  EXPECT_EQ(at(2, 6, 42), "Progr.: MRU5 5.06.11 Apr 12 2023 vorn unit");
  EXPECT_EQ(at(52, 7, 25), "Port    : COM3, 115200, E");
  EXPECT_EQ(at(2, 8, 21), "Default configuration");
  // The port text is also kept in the panel state, and the caption reuses it.
  EXPECT_EQ(app().panel.port_text, "COM3, 115200, E");
  // Frame: box to row 10, divider at column 50, tee line on row 7.
  const Cell& corner = console_cell(app().con, 80, 10);
  const Cell& tee = console_cell(app().con, 1, 7);
  const Cell& divider = console_cell(app().con, 50, 5);
  EXPECT_NE(corner.code, ' ');
  // Row 7's left border differs from row 6's plain border because the tee line joins there.
  EXPECT_NE(tee.code, console_cell(app().con, 1, 6).code);
  EXPECT_NE(divider.code, ' ');
  EXPECT_NE(console_cell(app().con, 30, 7).code, ' ');
  // The work area is handed back: rows 11..40, scrolling.
  EXPECT_EQ(app().con.win_top, 10 * kCellHeight);
  EXPECT_TRUE(app().con.scrolling);
}

TEST_F(PanelTest, CompactLayout) {
  // The identity is longer than 12 characters, so the compact layout shows only "MRU5 5.06.11" on
  // row 3 and has no Progr. line.
  app().contact.unit_identity = "MRU5 5.06.11 and more";
  // A modified origin replaces "Default configuration" with the warning text, which here sits on
  // row 6.
  app().config.origin = kConfigModified;
  panel_update(app(), 1, kPanelEverything);
  EXPECT_EQ(at(38, 3, 12), "MRU5 5.06.11");
  EXPECT_EQ(row(6).find("Progr.:"), std::string::npos);
  EXPECT_EQ(at(2, 6, 42), "Configuration modified, not loaded to Unit");
  EXPECT_NE(console_cell(app().con, 80, 9).code, ' ');
  // The compact box ends on row 9, leaving column 80 of row 10 blank.
  EXPECT_EQ(console_cell(app().con, 80, 10).code, ' ');
  EXPECT_NE(console_cell(app().con, 60, 6).code, ' ');  // corner line on row 6
  // In the compact layout the window runs from the top down to 39 cell heights.
  EXPECT_EQ(app().con.win_top, 0);
  EXPECT_EQ(app().con.win_bottom, 39 * kCellHeight);
}

// The link state and the identity choose the unit line. Link 0 shows the title, unless the
// identity starts with "DeRu", which gives "Deru: " plus the serial. Link -1 gives "no contact"
// and link 3 gives "monitor contact".
TEST_F(PanelTest, UnitLineByContactState) {
  struct Case {
    int link_state;
    const char* identity;
    const char* shown;
  } cases[] = {
      {0, "MRU5 x", "15 3 MRU TH.w 24517"},
      {0, "DeRu 1.0", "Deru: 24517"},
      {-1, "MRU5 x", "no contact"},
      {3, "MRU5 x", "monitor contact"},
  };
  for (const Case& c : cases) {
    app().link_state = c.link_state;
    app().contact.unit_identity = c.identity;
    panel_update(app(), 0, kPanelWhole);
    // One column past the text is also compared, so a tail left over from an earlier, longer case
    // would fail the check.
    EXPECT_EQ(at(10, 3, std::string(c.shown).size() + 1), std::string(c.shown) + " ") << c.shown;
  }
}

TEST_F(PanelTest, PortTextMarksAndVerboseMask) {
  app().settings.com_port = 0;
  app().settings.unit_address_text = "127.0.0.1";
  app().settings.udp_port = 7550;
  // certificate_state 1 gives the green " CERT FOUND " mark at column 68 of row 2.
  // calibration_state -1 gives the red "CALIB NOT OK" mark on row 3.
  app().info.certificate_state = 1;
  app().info.calibration_state = -1;
  app().config_state.verbose_mask = 5;
  panel_update(app(), 0, kPanelWhole);
  EXPECT_EQ(app().panel.port_text, "127.0.0.1a7550");
  EXPECT_EQ(at(68, 2, 12), " CERT FOUND ");
  EXPECT_EQ(console_cell(app().con, 70, 2).bg, 0x007F00u);
  EXPECT_EQ(at(68, 3, 12), "CALIB NOT OK");
  EXPECT_EQ(console_cell(app().con, 70, 3).bg, 0x7F0000u);
  EXPECT_EQ(at(52, 4, 11), "Verbose : 5");

  // com_port -1 gives "port not used ". A zero verbose mask blanks its 14 columns, and
  // certificate_state 0 blanks the 12-column mark.
  app().settings.com_port = -1;
  app().config_state.verbose_mask = 0;
  app().info.certificate_state = 0;
  panel_update(app(), 0, kPanelWhole);
  EXPECT_EQ(app().panel.port_text, "port not used ");
  EXPECT_EQ(at(52, 4, 14), std::string(14, ' '));
  EXPECT_EQ(at(68, 2, 12), std::string(12, ' '));
}

// Each named bit adds its name and a comma. Some pairs cancel each other, and the imu flag changes
// the result: 0x2|0x2000|0x4000 gives nothing without it but "CalErr,SensErr," with it, and
// 0x40000 reads "HeadRed," normally but "SWtype," for an IMU.
TEST_F(PanelTest, StatusBitTexts) {
  struct Case {
    uint32_t word;
    bool imu;
    const char* text;
  } cases[] = {
      {0, false, ""},
      {0x1 | 0x800 | 0x1000, false, ""},  // HoUnrel and HoRed cancel
      {0x1 | 0x800, false, "HoUnrel,"},
      {0x2 | 0x2000 | 0x4000, false, ""},  // normalised before the hardware list
      {0x2 | 0x2000 | 0x4000, true, "CalErr,SensErr,"},
      {0x2 | 0x100 | 0x200 | 0x80000, false, "HWerr,HWconfMC8ZE6,"},
      {0x40000, false, "HeadRed,"},
      {0x20000, false, "HeadUnrel,"},
      {0x60000, false, ""},  // both heading bits cancel
      {0x100000, false, "HeadAid,"},
      {0x140000, false, "HeadRed,"},
      {0x120000, false, "HeadUnrel,"},
      {0x10 | 0x80, false, "Tsync,SensErr,"},  // SensErr comes last
      {0x40000000 | 0x4000000, false, "ExtSurgeSwaySurgeSwayAided"},
      {0x10 | 0x20 | 0x40, true, "Tsync,Csync,"},
      {0x2 | 0x40000, true, "SWtype,"},
  };
  // The word is printed in hex so that a failing case shows which word it was.
  for (const Case& c : cases) EXPECT_EQ(status(c.word, c.imu), c.text) << std::hex << c.word;

  char small[8];
  // The 8-byte buffer holds 7 characters plus the terminator, so "Tsync,Csync," is cut to
  // "Tsync,C".
  EXPECT_STREQ(status_bits_text(0x10 | 0x20, false, small, sizeof small), "Tsync,C");
}

TEST_F(PanelTest, StatusLineSplitsAtAComma) {
  // This word's bit text is too long for row 4's 48 columns. It is split at a comma, and the rest
  // goes on row 5 from column 11, under the bit texts.
  app().info.unit_status_word = 0x1 | 0x10 | 0x20 | 0x40 | 0x100 | 0x200 | 0x400;
  panel_update(app(), 0, kPanelStatusLine);
  EXPECT_EQ(at(2, 4, 48), "Status: Normal  Tsync,Csync,AnaOn,KalInit       ");
  EXPECT_EQ(at(9, 5, 17), "  HeadInit,UnRel,");

  app().info.unit_mode = 1;
  // Mode 1 prints "ABNORMAL". Without the IMU flag this word yields no bit text, so row 5 is
  // blanked entirely.
  app().info.unit_status_word = 0x2 | 0x2000 | 0x4000;
  panel_update(app(), 0, kPanelStatusLine);
  EXPECT_EQ(at(2, 4, 18), "Status: ABNORMAL  ");
  EXPECT_EQ(row(4).find("Err"), std::string::npos);
  EXPECT_EQ(at(2, 5, 48), std::string(48, ' '));
  EXPECT_EQ(console_cell(app().con, 12, 4).fg, app().con.style[6]);  // pair 4 for a bad mode

  // The same word on an IMU unit now names its bits after the mode text.
  app().contact.imu_unit = true;
  panel_update(app(), 0, kPanelStatusLine);
  EXPECT_EQ(at(18, 4, 17), "  CalErr,SensErr,");

  app().contact.imu_unit = false;
  app().info.unit_mode = 0;
  // 0x800 and 0x1000 cancel each other, which leaves only "Tsync,".
  app().info.unit_status_word = 0x1 | 0x800 | 0x1000 | 0x10;
  panel_update(app(), 0, kPanelStatusLine);
  EXPECT_EQ(at(2, 4, 22), "Status: Normal  Tsync,");
  EXPECT_EQ(row(4).find("Ho"), std::string::npos);
}

TEST_F(PanelTest, MessageLineIsShownOnce) {
  // An error is prefixed "E:" and drawn once. message_kind goes back to none, so the next whole
  // redraw blanks the line.
  panel_error(app(), "no answer from unit");
  panel_update(app(), 0, kPanelEverything);
  EXPECT_EQ(at(2, 9, 21), "E:no answer from unit");
  EXPECT_EQ(app().panel.message_kind, kPanelMessageNone);
  panel_update(app(), 0, kPanelWhole);
  EXPECT_EQ(at(2, 9, 21), std::string(21, ' '));

  // A 60-character warning is cut to 46 characters after "W:", so it fills exactly the 48 columns.
  panel_warning(app(), std::string(60, 'w'));
  panel_update(app(), 0, kPanelWhole);
  EXPECT_EQ(at(2, 9, 48), "W:" + std::string(46, 'w'));

  // The unit's last text shows only in verbose mode, and only once.
  std::snprintf(app().proto->frame_text, kFrameTextSize, "MRU Event 3");
  // Without verbose, the unit's frame text is neither drawn nor consumed, so the earlier warning
  // stays on row 9.
  panel_update(app(), 0, kPanelMessageLine);
  EXPECT_EQ(at(2, 9, 4), "W:ww");
  EXPECT_STREQ(app().proto->frame_text, "MRU Event 3");
  // With verbose on, the frame text is drawn after "From Unit: " and then emptied, so it is shown
  // only once.
  app().settings.verbose = 1;
  panel_update(app(), 0, kPanelMessageLine);
  EXPECT_EQ(at(2, 9, 22), "From Unit: MRU Event 3");
  EXPECT_STREQ(app().proto->frame_text, "");
  EXPECT_EQ(at(2, 8, 21), "Default configuration");  // the configuration line stays
}

TEST_F(PanelTest, TextsFromTheUnitAreShownAsData) {
  // The annotation is drawn literally, and the newline becomes a blank. It is cut to 48 columns:
  // "Annot : " (8) + "50%s^1%n" (8) + 1 blank + 31 x.
  app().config.annotation = "50%s^1%n\n" + std::string(60, 'x');
  app().contact.unit_identity = "MRU5 %d^2\r";
  app().settings.verbose = 1;
  // The doubled "%%" in the snprintf format stores a single "%", so the frame text holds "$PQ %x
  // ^3".
  std::snprintf(app().proto->frame_text, kFrameTextSize, "$PQ %%x ^3");
  panel_update(app(), 0, kPanelWhole);
  EXPECT_EQ(at(2, 2, 48), "Annot : 50%s^1%n " + std::string(31, 'x'));
  // Column 50 still holds the same glyph as on row 3, so the long annotation did not overwrite the
  // divider.
  EXPECT_EQ(console_cell(app().con, 50, 2).code, console_cell(app().con, 50, 3).code);
  // The trailing "\r" shows as a blank, like the padding after it.
  EXPECT_EQ(at(2, 6, 20), "Progr.: MRU5 %d^2   ");
  EXPECT_EQ(at(2, 9, 20), "From Unit: $PQ %x ^3");
}

TEST_F(PanelTest, CaptionAndItsMarks) {
  app().settings.panel_label = "lab";
  app().info.certificate_state = 1;
  // The caption is built from the label, the program name and version, the title, "@ " with the
  // port text, and then the certificate or calibration mark.
  panel_update(app(), 0, kPanelWhole);
  EXPECT_EQ(frontend_.caption,
            "lab Vorn 5.613 2024-03-26   15 3 MRU TH.w 24517  @ COM3, 115200, E   CERTIFICATE OK");

  app().info.certificate_state = 0;
  app().info.calibration_state = -1;
  // caption_update alone rebuilds the caption from the current states without drawing the panel.
  caption_update(app());
  EXPECT_EQ(frontend_.caption.substr(frontend_.caption.size() - 18), " CALIBBRATE NOT OK");
  app().info.calibration_state = 1;
  caption_update(app());
  EXPECT_EQ(frontend_.caption.substr(frontend_.caption.size() - 15), "   CALIBRATE OK");

  // A caption of 80 characters gets no mark.
  const std::string base = "lab Vorn 5.613 2024-03-26   15 3 MRU TH.w 24517  @ COM3, 115200, E";
  // The label replaces "lab" (3 characters), so the caption comes to exactly 80 characters. At
  // that length no mark is appended.
  app().settings.panel_label = std::string(80 - base.size() + 3, 'L');
  app().info.certificate_state = 1;
  caption_update(app());
  EXPECT_EQ(frontend_.caption.size(), 80u);
  EXPECT_EQ(frontend_.caption.find("OK"), std::string::npos);
}

TEST_F(PanelTest, SpinnerTurns) {
  // Each spinner update puts a different glyph in column 48 of row 3.
  panel_update(app(), 0, kPanelSpinner);
  const uint8_t first = console_cell(app().con, 48, 3).code;
  panel_update(app(), 0, kPanelSpinner);
  EXPECT_NE(console_cell(app().con, 48, 3).code, first);
}

TEST_F(PanelTest, WorkAreaCursorIsKeptAcrossSections) {
  console_print(app().con, "\nabc");
  const int x = app().con.cur_x, y = app().con.cur_y;
  // Drawing panel sections moves the console cursor, but it must put the work-area cursor back so
  // text printed afterwards continues where it was.
  panel_update(app(), 0, kPanelStatusLine | kPanelSpinner | kPanelWhole);
  EXPECT_EQ(app().con.cur_x, x);
  EXPECT_EQ(app().con.cur_y, y);
}

// A command that redraws the whole panel (I, panel code 16) clears the
// status line with it; the line comes back at once from the last word known,
// in both layouts, without waiting for the unit's next status message.
TEST_F(PanelTest, WholePanelRedrawDrawsTheStatusLineAgain) {
  sim::UnitDescription d = unit_file("current.unit");
  // The status word 0x1|0x10 is what the status line should show again after the redraw.
  d.status_word = 0x1 | 0x10;
  connect(d);
  panel_update(app(), 0, kPanelEverything);
  MenuState menu;
  // The 'I' command asks for a whole redraw. The redraw then goes through App's panel_update hook,
  // as the main loop calls it.
  menu_dispatch(app(), menu, 'I');
  ASSERT_EQ(menu.panel_code, kPanelWhole);
  app().panel_update(app(), menu.panel_code);
  EXPECT_EQ(at(2, 4, 22), "Status: Normal  Tsync,");

  // A changed word with layout 1 checks that the compact layout also redraws the status line at
  // once.
  app().info.unit_status_word = 0x1 | 0x20;
  panel_update(app(), 1, kPanelWhole);
  EXPECT_EQ(at(2, 4, 22), "Status: Normal  Csync,");
}

// An unasked status message reaches the status line through the idle
// listener's hook, as the main loop waits for a key.
TEST_F(PanelTest, IdleListenerUpdatesTheStatusLine) {
  sim::UnitDescription d = unit_file("current.unit");
  // A 100 ms interval makes the simulated unit send status messages without being asked.
  d.status_interval_ms = 100;
  d.status_word = 0x4 | 0x10;
  connect(d);
  // The word is cleared and the mode made unknown, so the arrival of a message is visible. The
  // loop stops at the first nonzero word, or after 2000 polls.
  app().info.unit_status_word = 0;
  app().info.unit_mode = kUnitModeUnknown;
  for (int i = 0; i < 2000 && app().info.unit_status_word == 0; ++i) app().idle_poll(app());
  // Bit 0x4 as the highest mode bit gives mode 2, which prints as "Calibrat".
  EXPECT_EQ(app().info.unit_mode, 2);
  EXPECT_EQ(at(2, 4, 24), "Status: Calibrat  Tsync,");
}

}  // namespace
}  // namespace vorn::testing
