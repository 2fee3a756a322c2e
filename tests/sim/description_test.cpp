// The unit description reader: every sample unit loads, and a bad line is
// refused with its line number and what is wrong with it.
#include <filesystem>

#include "sim_fixture.h"

namespace vorn::sim::test {
namespace {

// Walks every ".unit" file in the source tree's sim/units directory. load_description gives a
// false result on success, and on failure the path is printed with it. Requiring at least five
// samples makes an empty or moved directory fail instead of passing with nothing checked.
TEST(SimDescription, EverySampleUnitLoads) {
  int count = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(VORN_SOURCE_DIR) + "/sim/units")) {
    if (entry.path().extension() != ".unit") continue;
    UnitDescription d;
    EXPECT_FALSE(load_description(entry.path().string(), d)) << entry.path();
    ++count;
  }
  EXPECT_GE(count, 5);
  EXPECT_TRUE(is_imu(sample("imu.unit")));
  EXPECT_TRUE(is_remote_module(sample("remote.unit")));
  // The fifth identity character of nospace.unit must not be a blank.
  EXPECT_NE(sample("nospace.unit").identity[4], ' ');
}

// One text covers each value form: CRLF endings, a comment line, a blank line, and a quoted
// identity whose quotes go while its inner and trailing blanks stay. Times are read as UTC
// seconds, so 2023-04-12T09:30:00 gives 1681291800 and the event's 2024-03-22T14:00:00 gives
// 1711116000.
TEST(SimDescription, ValuesAndTheirForms) {
  UnitDescription d;
  const char* text =
      "# a comment\r\n"
      "identity  \"MRU5 with blanks  \"\n"
      "sw_version 5611\n"
      "\n"
      "status_word 0x00100001\n"
      "build_date 2023-04-12T09:30:00\n"
      "unit_time 1700000000\n"
      "event 4 2024-03-22T14:00:00 0x0093 27\n"
      "channel 9 DAZOZA 42 100 63:3 173:2 90\n"
      "serial_line 460800 odd strict\n"
      "fault silence 32/0x87\n"
      "fault refuse all\n";
  ASSERT_FALSE(parse_description(text, ".", d));
  EXPECT_EQ(d.identity, "MRU5 with blanks  ");
  EXPECT_EQ(d.status_word, 0x00100001u);
  EXPECT_EQ(d.build_date, 1681291800);
  EXPECT_EQ(d.unit_time, 1700000000);
  ASSERT_EQ(d.events[4].size(), 1u);
  EXPECT_EQ(d.events[4][0].time, 1711116000u);
  EXPECT_EQ(d.events[4][0].code, 0x93);
  ASSERT_EQ(d.channels.size(), 1u);
  // The third variable, "90", has no ":type" part.
  EXPECT_EQ(d.channels[0].vars.size(), 3u);
  EXPECT_EQ(d.channels[0].vars[2].type, 3);  // the default value type
  EXPECT_EQ(d.baud, 460800);
  // The word "odd" is stored as parity 1.
  EXPECT_EQ(d.parity, 1);
  EXPECT_TRUE(d.strict_line);
  EXPECT_EQ(d.faults.silent_command, 32);
  EXPECT_EQ(d.faults.silent_sub, 0x87);
  // The word "all" is stored as kRefuseAll, not as a command number.
  EXPECT_EQ(d.faults.refuse_command, kRefuseAll);
}

// Every blank the word split knows separates words and makes a line blank,
// whatever the blank (a line of a lone vertical tab once made the reader
// look up the keyword of a line without words).
TEST(SimDescription, AnyBlankSeparatesAndBlankLinesAreSkipped) {
  UnitDescription d;
  const char* text =
      "\v\fidentity\vMRU5 x\f\r\n"
      "\v\n"
      "\f \t\r\n"
      "sw_version\f5611\n";
  ASSERT_FALSE(parse_description(text, ".", d));
  // The leading vertical tab only separates words, and the trailing form feed and carriage return
  // are dropped, while the inner space of the value stays.
  EXPECT_EQ(d.identity, "MRU5 x");
  EXPECT_EQ(d.sw_version, 5611);
}

// A bad line, appended as the third line of an otherwise valid text, and a fragment that its error
// message must contain.
struct BadLine {
  const char* line;
  const char* says;
};
// With this, gtest names a failing case by its bad line instead of dumping the struct's bytes.
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.line; }

class SimDescriptionErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(SimDescriptionErrors, NamesTheLineAndTheFault) {
  const std::string text =
      std::string("identity MRU5 x\nsw_version 5611\n") + GetParam().line + "\n";
  UnitDescription d;
  const auto e = parse_description(text, ".", d);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->rfind("line 3: ", 0), 0u) << *e;
  EXPECT_NE(e->find(GetParam().says), std::string::npos) << *e;
}

// Cases are named "line<index>" because the bad lines hold blanks and punctuation that gtest does
// not allow in test names.
INSTANTIATE_TEST_SUITE_P(
    Lines, SimDescriptionErrors,
    ::testing::Values(
        BadLine{"colour blue", "unknown keyword"}, BadLine{"serial 4294967296", "out of range"},
        BadLine{"type 0x1g", "not a number"}, BadLine{"board 9 95 A B 1 2", "out of range"},
        BadLine{"board 1 95 AB B 1 2", "not one character"},
        BadLine{"volts 1 2 3 4 5 6 7 8 9 10 11 12 13", "more than 12"},
        BadLine{"volts 40", "bad value"}, BadLine{"build_date 2023-13-01T00:00:00", "not a time"},
        BadLine{"event 48 1 1 1", "out of range"}, BadLine{"event 1 0 1 1", "time above 0"},
        BadLine{"channel 1 RDID 0 100", "DAZOZA, NMEAP, SOUND"},
        BadLine{"channel 1 TSS1 4 100", "out of range"},
        BadLine{"channel 1 TSS1 0 100 63", "takes no variables"},
        BadLine{"channel 1 DAZOZA 5 3 63", "5 ms and more"},
        BadLine{"channel 9 DAZOZA 5 10 63 to 10.0.0.7:3000", "127.0.0.0/8 only"},
        BadLine{"channel 9 DAZOZA 5 10 63 to 127.0.0.1", "not <a.b.c.d>:<port>"},
        BadLine{"motion yaw 1 10", "roll, pitch or heave"},
        BadLine{"test_telegram 1 2", "six references"},
        BadLine{"channel 1 NMEAP 5 100 63:6", "bad value type"},
        BadLine{"channel 1 DAZOZA 5 100", "1 to 32 variables"},
        BadLine{"channel 1 DAZOZA 5 100 1:7 2:7 3:7 4:7 5:7 6:7 7:7 8:7 9:7 10:7 "
                "11:7 12:7 13:7 14:7 15:7 16:7 17:7 18:7 19:7 20:7 21:7 22:7 23:7 "
                "24:7 25:7 26:7 27:7 28:7 29:7 30:7 31:7 32:7",
                "longer than one frame"},
        BadLine{"serial_line 56000 none", "baud table"},
        BadLine{"serial_line 9600 mark", "none, odd or even"},
        BadLine{"status_item 3 5", "starts and run_time"},
        BadLine{"file mru.cfu /nonexistent/mru.cfu", "no such file"},
        BadLine{"fault drop_every 0", "out of range"},
        BadLine{"fault wobble", "unknown fault switch"}),
    [](const auto& info) { return "line" + std::to_string(info.index); });

// An annotation of 247 characters is one over the 246 limit. A text with no identity line is
// refused as well.
TEST(SimDescription, TextLongerThanItsPageIsRefused) {
  UnitDescription d;
  const std::string text =
      "identity MRU5 x\nsw_version 5611\nannotation " + std::string(247, 'x') + "\n";
  const auto e = parse_description(text, ".", d);
  ASSERT_TRUE(e);
  EXPECT_NE(e->find("longer than 246"), std::string::npos);
  EXPECT_TRUE(parse_description("sw_version 5611\n", ".", d));  // no identity
}

}  // namespace
}  // namespace vorn::sim::test
