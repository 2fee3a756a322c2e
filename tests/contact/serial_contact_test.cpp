// The serial contact search on a pseudo-terminal against a simulated unit
// that answers only at its own speed and parity (strict line): the first
// try, the first pass from the second entry, the second pass with three
// parities after "p", giving up with Esc, and a unit moved to another rate
// by the baud change order. The terminal's settings are recorded as the tool
// goes through them, so the order of the search is checked, not only its end.
#include <algorithm>
#include <utility>
#include <vector>

#include "contact_fixture.h"
#include "frame/contact.h"

namespace vorn::contact_test {
namespace {

constexpr int kCom = 3;
using Line = std::pair<int, int>;  // baud, parity

class SerialContact : public ContactFixture {
 protected:
  void unit_at(int baud, int parity) {
    sim::UnitDescription d = sample("current.unit");
    d.baud = baud;
    d.parity = parity;
    d.strict_line = true;
    pty_unit(d, kCom);
    clock_.after_serve = [this] {
      const auto line = server_.pty(0)->line();
      const Line seen{line->baud, line->parity};
      if (lines_.empty() || lines_.back() != seen) lines_.push_back(seen);
    };
  }
  void tool_at(int baud_index, int parity) {
    Settings& s = app().settings;
    s.com_port = kCom;
    s.baud_index = baud_index;
    s.parity = parity;
  }
  // The lines the search order gives, from entry `from`, one parity.
  static std::vector<Line> order_lines(int from, int parity) {
    std::vector<Line> lines;
    for (int i = from; i < kSearchOrderLength; ++i)
      lines.push_back({kBaudTable[kSearchOrder[i]].hundreds * 100, parity});
    return lines;
  }

  std::vector<Line> lines_;
};

TEST_F(SerialContact, UnitAtTheToolsRateIsFoundOnTheFirstTry) {
  unit_at(57600, 0);
  tool_at(6, 0);
  EXPECT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_EQ(lines_, (std::vector<Line>{{57600, 0}}));
  EXPECT_TRUE(screen_has("Serial channel COM3"));
  // " contact OK" follows on the same row, past its end.
  EXPECT_TRUE(screen_has(" - first trying 57600 baud, 8 data no   parity ...  (hit p for parity"));
  EXPECT_FALSE(screen_has("then  trying"));
  EXPECT_EQ(app().link_state, 0);
  EXPECT_EQ(app().contact.unit_identity, "MRU5 5.06.11 Apr 12 2023 vorn unit");
  EXPECT_FALSE(app().contact.imu_unit);
  EXPECT_EQ(app().info.serial, 24517);
  EXPECT_EQ(app().contact.last_unit_number, 24517);
}

TEST_F(SerialContact, FirstPassStartsAtTheSecondEntryAndStoresTheRate) {
  unit_at(115200, 0);
  tool_at(6, 0);
  EXPECT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  std::vector<Line> expected{{57600, 0}};
  for (const Line& l : order_lines(1, 0)) {
    expected.push_back(l);
    if (l.first == 115200) break;  // the eighth entry
  }
  EXPECT_EQ(lines_, expected);
  EXPECT_EQ(app().settings.baud_index, 7);
  EXPECT_EQ(app().settings.parity, 0);
  EXPECT_TRUE(screen_has("Contact made: 115200 baud, 8 data no   parity ...    contact OK"));
}

TEST_F(SerialContact, EvenParityUnitIsNotFoundWithoutP) {
  unit_at(19200, 2);
  tool_at(6, 0);
  EXPECT_EQ(contact_unit(app(), kContactNormal), kNoContact);
  // First try, the first pass from its second entry, then the whole order
  // again; the first pass ends and the second begins at 57600, one line.
  std::vector<Line> expected{{57600, 0}};
  for (const Line& l : order_lines(1, 0)) expected.push_back(l);
  const std::vector<Line> second = order_lines(1, 0);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(lines_, expected);
  EXPECT_TRUE(screen_has(" - no contact with Unit"));
  EXPECT_EQ(app().link_state, -1);
  EXPECT_EQ(app().info.serial, 0);
  EXPECT_TRUE(app().contact.unit_identity.empty());
}

TEST_F(SerialContact, EvenParityUnitIsFoundAfterP) {
  unit_at(19200, 2);
  tool_at(6, 0);
  keys("<wait 300>\np\n" + kQuiet);
  EXPECT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_EQ(app().contact.parity_tries, kParityTriesAll);
  const std::vector<Line> tail{{57600, 0}, {57600, 1}, {57600, 2}, {38400, 0}, {38400, 1},
                               {38400, 2}, {19200, 0}, {19200, 1}, {19200, 2}};
  ASSERT_GE(lines_.size(), tail.size());
  EXPECT_EQ(std::vector<Line>(lines_.end() - static_cast<long>(tail.size()), lines_.end()), tail);
  EXPECT_EQ(app().settings.baud_index, 4);
  EXPECT_EQ(app().settings.parity, 2);
  EXPECT_TRUE(screen_has("Contact made: 19200 baud, 8 data even parity ..."));
}

TEST_F(SerialContact, EscapeGivesUpAndKeepsTheLastRate) {
  unit_at(19200, 2);
  tool_at(6, 0);
  keys("<wait 300>\n<Esc>\n");
  EXPECT_EQ(contact_unit(app(), kContactNormal), kContactGivenUp);
  EXPECT_EQ(app().link_state, -1);
  EXPECT_FALSE(screen_has(" - no contact with Unit"));
  EXPECT_EQ(app().settings.baud_index, 6);   // nothing stored
  EXPECT_NE(lines_.back(), Line(57600, 0));  // the port stays where the search stopped
}

// A port that cannot run above 115200 baud keeps its rate when asked for
// more (the stand-in reports so; the pseudo-terminal itself takes any rate).
// The search names each rate the port did not take and asks no identity at
// it, so a unit at 230400 is not "found" at a rate the port does not run.
TEST_F(SerialContact, RatesThePortDoesNotTakeAreNamedAndSkipped) {
  unit_at(230400, 0);
  tool_at(6, 0);
  app().link->port_rate = [this] { return std::min(serial_rate(app().link->serial, 0), 115200); };
  EXPECT_EQ(contact_unit(app(), kContactNormal), kNoContact);
  EXPECT_TRUE(screen_has(" - COM3 did not take 230400 baud"));
  EXPECT_TRUE(screen_has(" - COM3 did not take 921600 baud"));
  EXPECT_FALSE(screen_has("Contact made"));
  EXPECT_EQ(app().settings.baud_index, 6);
  EXPECT_EQ(app().link_state, -1);
}

// Each contact starts from what the new unit says: after an IMU, a unit on
// another port gets its binary commands switched on again, and the IMU's
// processor board is not kept for it.
TEST_F(SerialContact, UnitAfterAnImuIsContactedAsItsOwnKind) {
  pty_unit(sample("imu.unit"), kCom);
  sim::UnitDescription d = sample("current.unit");
  d.boards[0].code = 50;  // no processor board the query names
  pty_unit(d, kCom + 1);
  tool_at(6, 0);
  ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_TRUE(app().contact.imu_unit);
  EXPECT_EQ(app().info.cpu_kind, 50);

  link_close(*app().link);
  app().settings.com_port = kCom + 1;
  ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_FALSE(app().contact.imu_unit);
  EXPECT_EQ(app().contact.unit_identity, "MRU5 5.06.11 Apr 12 2023 vorn unit");
  EXPECT_EQ(app().info.serial, 24517);
  EXPECT_EQ(app().info.cpu_kind, 0);
  EXPECT_EQ(app().info.cpu_name, "");
}

// The unit moves to 2 x 115200 at the baud order; a new contact finds it there.
TEST_F(SerialContact, BaudOrderThenContactFindsTheNewRate) {
  unit_at(57600, 0);
  tool_at(6, 0);
  ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  keys("2\n<Return>\n" + kQuiet);
  change_unit_baud(app());
  EXPECT_TRUE(screen_has("change baud rate: n * 115200"));
  pause_ms(app().con, 100);
  EXPECT_EQ(server_.unit(0).baud(), 230400);
  EXPECT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_EQ(app().settings.baud_index, 8);
}

}  // namespace
}  // namespace vorn::contact_test
