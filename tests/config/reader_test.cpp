// The .cfu reader: small fixture files for the file-level rules (magic,
// VERSION numbering carried between reads, CRLF, the 200-line window, the
// auxiliary address) and tables of single lines for the line grammar
// (channel lines of every protocol kind, analogue lines, the word and text
// keywords, the bounded fields).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "config/cfu_reader.h"
#include "frame/settings.h"

namespace vorn {
namespace {

// Fixture files live under the source tree, so the tests do not depend on the working directory.
std::string fixture(const char* name) {
  return std::string(VORN_SOURCE_DIR) + "/tests/config/data/" + name;
}

// One record, state and settings per test, shared by successive reads, so what a read carries over
// in state (the VERSION numbering) can be checked.
class ReaderTest : public ::testing::Test {
 protected:
  // The file name travels in the record itself; kNow becomes read_time.
  int read_file(const char* name) {
    config.file_name = fixture(name);
    return config_read_cfu(config, state, settings, kNow);
  }
  // The same grammar fed from a string, for single lines without a fixture file; every text in
  // these tests starts with T051008 so the read is accepted.
  int read_text(const std::string& text) {
    std::istringstream in(text);
    return config_read_stream(config, in, state, settings, kNow);
  }
  // Lists the first var_count variable numbers of a slot, the part that a line filled.
  std::vector<int> vars(int slot) const {
    std::vector<int> out;
    const ChannelConfig& ch = config.channels[slot];
    for (int j = 0; j < ch.var_count; ++j) out.push_back(ch.vars[j].number);
    return out;
  }
  std::vector<int> types(int slot) const {
    std::vector<int> out;
    const ChannelConfig& ch = config.channels[slot];
    for (int j = 0; j < ch.var_count; ++j) out.push_back(ch.vars[j].type);
    return out;
  }

  // A fixed read time, so read_time can be compared exactly.
  static constexpr int64_t kNow = 1711411200;
  UnitConfig config;
  ConfigState state;
  Settings settings;
};

TEST_F(ReaderTest, MagicOnTheFifthLineIsValid) {
  ASSERT_EQ(read_file("magic_line5.cfu"), kCfuRead);
  EXPECT_EQ(config.annotation, "Test ship");  // stops before "^"
  EXPECT_EQ(config.origin, kConfigRead);
  EXPECT_EQ(config.vessel_info, "MV Example, mounted at CG");
  EXPECT_EQ(config.read_time, kNow);
  EXPECT_EQ(config.channels[0].rate, 96);
  EXPECT_EQ(config.channels[0].protocol, cfg::kProtocolDazoza);
  EXPECT_EQ(vars(0), (std::vector<int>{63, 64, 65, 100}));
  EXPECT_EQ(types(0), (std::vector<int>{3, 3, 3, 1}));
}

TEST_F(ReaderTest, MissingMagicGivesMinusTwoAndTheDefaults) {
  // Set to non-default values first: a failed read resets everything to the defaults except these
  // two.
  config.origin = kConfigReadFromFile;
  config.status_bit = 77;
  ASSERT_EQ(read_file("no_magic.cfu"), kCfuNoMagic);
  EXPECT_EQ(config.annotation, "Default configuration");
  EXPECT_EQ(config.origin, kConfigReadFromFile);  // untouched
  EXPECT_EQ(config.status_bit, 77);
  EXPECT_EQ(config.channels[0].protocol, cfg::kProtocolOff);
  EXPECT_EQ(config.channels[0].var_count, 0);
  EXPECT_EQ(config.channels[4].port, 7550);
  EXPECT_EQ(config.channels[5].port, 7551);
}

TEST_F(ReaderTest, MissingFileGivesMinusOne) {
  EXPECT_EQ(read_file("no_such.cfu"), kCfuCannotOpen);
  EXPECT_EQ(config.annotation, "Default configuration");
}

// A file without a VERSION line reads with the numbering of the last file that had one, kept in
// state, so no_version.cfu gives {63, 64} after version1 and {113, 114} after version2.
TEST_F(ReaderTest, VersionNumberingIsRememberedBetweenReads) {
  ASSERT_EQ(read_file("version1.cfu"), kCfuRead);
  EXPECT_EQ(vars(0), (std::vector<int>{63, 64, 190, 0}));
  EXPECT_EQ(config.analog[0].source, 63);
  ASSERT_EQ(read_file("no_version.cfu"), kCfuRead);  // still the old numbering
  EXPECT_EQ(vars(0), (std::vector<int>{63, 64}));
  ASSERT_EQ(read_file("version2.cfu"), kCfuRead);
  EXPECT_EQ(vars(0), (std::vector<int>{113, 114, 140, 360}));
  ASSERT_EQ(read_file("no_version.cfu"), kCfuRead);
  EXPECT_EQ(vars(0), (std::vector<int>{113, 114}));
}

TEST_F(ReaderTest, VersionThreeFailsAndKeepsTheNumbering) {
  ASSERT_EQ(read_file("version1.cfu"), kCfuRead);
  // An unknown VERSION fails the read and loads the defaults, yet state keeps the numbering set by
  // version1.cfu.
  EXPECT_EQ(read_file("version3.cfu"), kCfuBadVersion);
  EXPECT_EQ(config.annotation, "Default configuration");
  EXPECT_EQ(state.numbering, cfg::kNumberingOld);
}

TEST_F(ReaderTest, Tss1MeasurementPointDefaultsToTwo) {
  ASSERT_EQ(read_file("tss1.cfu"), kCfuRead);
  const ChannelConfig& com3 = config.channels[2];
  // Rates are kept in hundreds: 384 for 38400, as 115200 becomes 1152 further down.
  EXPECT_EQ(com3.rate, 384);
  EXPECT_EQ(com3.framing, cfg::kFraming8e1);
  EXPECT_EQ(com3.protocol, 3);
  EXPECT_EQ(com3.interval, 10);
  EXPECT_EQ(com3.token, 0);
  EXPECT_EQ(vars(2), (std::vector<int>{326, 304, 305, 63, 64}));
  EXPECT_EQ(vars(3), (std::vector<int>{226, 204, 205, 63, 64}));
}

TEST_F(ReaderTest, Udp1LineWithTypesAndVarText) {
  ASSERT_EQ(read_file("udp1.cfu"), kCfuRead);
  const ChannelConfig& udp1 = config.channels[cfg::kFirstUdpSlot];
  EXPECT_EQ(udp1.port, 3000);
  EXPECT_EQ(udp1.rate, 30);
  EXPECT_EQ(udp1.address, 0x0A000007u);
  EXPECT_EQ(udp1.address_text, "10.0.0.7");
  EXPECT_EQ(udp1.interval, 0);  // 2 is under 5
  EXPECT_EQ(udp1.token, 5);
  EXPECT_EQ(vars(cfg::kFirstUdpSlot), (std::vector<int>{1, 2, 3, 4}));
  // The suffix after a variable number picks its type: none gives 3, L gives 2, D gives 7;
  // var_text keeps the numbers as written.
  EXPECT_EQ(types(cfg::kFirstUdpSlot), (std::vector<int>{3, 3, 2, 7}));
  EXPECT_EQ(udp1.var_text, "1 2 3L 4D ");
}

// A second read into the same record keeps nothing of the first but the
// fields the reader leaves alone (origin, STATUS_BIT, the vessel fields).
TEST_F(ReaderTest, NothingOfAnEarlierReadSurvives) {
  ASSERT_EQ(read_text("T051008\nVERSION 2\nUDP1 3000 10.0.0.7 DAZOZA 20 5 1 2\n"
                      "ANA2 1 63 10.5 0.25\nVINFO MV Example\n"),
            kCfuRead);
  ASSERT_EQ(config.channels[cfg::kFirstUdpSlot].address_text, "10.0.0.7");
  // The second text names no UDP or analogue line, so every value below comes from the reset
  // before reading: no address text and 0xFFFFFFFF as the address, the channel off, the analogue
  // output zeroed.
  ASSERT_EQ(read_text("T051008\nVERSION 2\n"), kCfuRead);
  const ChannelConfig& udp1 = config.channels[cfg::kFirstUdpSlot];
  EXPECT_EQ(udp1.address_text, "");
  EXPECT_EQ(udp1.address, 0xFFFFFFFFu);
  EXPECT_EQ(udp1.protocol, cfg::kProtocolOff);
  const AnalogOutConfig& ana2 = config.analog[1];
  EXPECT_EQ(ana2.mode, 0);
  EXPECT_EQ(ana2.source, 0);
  EXPECT_EQ(ana2.gain, 0.0);
  EXPECT_EQ(ana2.offset, 0.0);
  EXPECT_EQ(config.vessel_info, "MV Example");
}

TEST_F(ReaderTest, OffAndAMissingIntervalLeaveTheChannelOff) {
  ASSERT_EQ(read_file("off.cfu"), kCfuRead);
  EXPECT_EQ(config.channels[1].protocol, cfg::kProtocolOff);
  EXPECT_EQ(config.channels[1].rate, 48);
  EXPECT_EQ(config.channels[1].address_text, "192.168.1.255");
  EXPECT_EQ(config.channels[2].protocol, cfg::kProtocolOff);
  EXPECT_EQ(config.channels[2].interval, 0);
}

TEST_F(ReaderTest, AuxiliaryIndexOverridesUdp3) {
  // Auxiliary address number 2 replaces UDP3's address and moves the ports: each UDP slot gets
  // 57590 plus its slot index (slot 9 gets 57599, slot 11 57601, slot 15 57605), and the unit port
  // becomes 57552.
  settings.aux_address_number = 2;
  ASSERT_EQ(read_file("aux.cfu"), kCfuRead);
  const ChannelConfig& udp3 = config.channels[11];
  EXPECT_EQ(udp3.port, 57550 + 40 + 11);
  EXPECT_EQ(udp3.address_text, "192.168.1.22");
  EXPECT_EQ(udp3.address, 0xC0A80116u);
  EXPECT_EQ(udp3.interval, 100);  // the rest of the line stands
  EXPECT_EQ(config.channels[cfg::kFirstUdpSlot].port, 57550 + 40 + 9);
  EXPECT_EQ(config.channels[cfg::kLastAuxSlot].port, 57550 + 40 + 15);
  EXPECT_EQ(config.unit_address, "192.168.1.22");
  EXPECT_EQ(config.net_mask, "255.255.255.0");
  EXPECT_EQ(config.gateway, "192.168.1.1");
  EXPECT_EQ(settings.unit_address_text, "192.168.1.22");
  EXPECT_EQ(settings.udp_port, 57552);
}

TEST_F(ReaderTest, WithoutAuxiliaryIndexTheFileStands) {
  // With the number left at its default the file's own values stand, and settings keep their unit
  // address; the file's address goes into config only.
  ASSERT_EQ(read_file("aux.cfu"), kCfuRead);
  EXPECT_EQ(config.channels[11].port, 5000);
  EXPECT_EQ(config.unit_address, "10.0.0.2");
  EXPECT_EQ(config.net_mask, "255.0.0.0");
  EXPECT_EQ(settings.unit_address_text, "192.168.1.20");
}

TEST_F(ReaderTest, CrlfFileReadsLikeAnLfFile) {
  // The CR before each LF is dropped, so var_text ends at 3L with no CR and the type is still read
  // from the L.
  ASSERT_EQ(read_file("crlf.cfu"), kCfuRead);
  EXPECT_EQ(config.annotation, "Windows file");
  EXPECT_EQ(config.channels[cfg::kFirstUdpSlot].var_text, "1 2 3L");
  EXPECT_EQ(types(cfg::kFirstUdpSlot), (std::vector<int>{3, 3, 2}));
  EXPECT_DOUBLE_EQ(config.latitude, 59.25);
}

TEST_F(ReaderTest, OnlyTheFirst200LinesCount) {
  ASSERT_EQ(read_file("lines201.cfu"), kCfuRead);
  EXPECT_DOUBLE_EQ(config.latitude, 59.5);  // line 200
  EXPECT_EQ(config.cog_on, 0);              // line 201 is not read
}

TEST_F(ReaderTest, ALongLineContinuesAsAFurtherLine) {
  // Two characters plus 197 make 199, so MAX_VEL starts where the reader splits the long line; the
  // rest is read as a line of its own, outside the comment.
  const std::string text = "T051008\n# " + std::string(197, 'x') + "MAX_VEL 12.5\n";
  ASSERT_EQ(read_text(text), kCfuRead);
  EXPECT_DOUBLE_EQ(config.max_velocity, 12.5);
}

TEST_F(ReaderTest, FirstLineWithAKeywordWins) {
  // Leading spaces before a keyword are allowed, and a later line with the same keyword is
  // ignored.
  ASSERT_EQ(read_text("T051008\n  LATITUDE 10\nLATITUDE 20\n"), kCfuRead);
  EXPECT_DOUBLE_EQ(config.latitude, 10);
}

// The sample unit's own configuration, as the simulator serves it.
TEST_F(ReaderTest, SampleUnitConfiguration) {
  // The path is set directly, as read_file only looks in the test data directory.
  config.file_name = std::string(VORN_SOURCE_DIR) + "/sim/units/files/current.cfu";
  ASSERT_EQ(config_read_cfu(config, state, settings, kNow), kCfuRead);
  EXPECT_EQ(config.annotation, "Survey vessel config 2024-03");
  EXPECT_EQ(config.channels[0].protocol, cfg::kProtocolOff);
  EXPECT_EQ(config.channels[1].protocol, cfg::kProtocolNmeap);
  EXPECT_EQ(vars(1), (std::vector<int>{63, 64, 90, 70}));
  EXPECT_EQ(vars(2), (std::vector<int>{326, 304, 305, 63, 64}));
  const ChannelConfig& udp1 = config.channels[cfg::kFirstUdpSlot];
  EXPECT_EQ(udp1.port, 7551);
  EXPECT_EQ(udp1.address_text, "127.0.0.255");
  EXPECT_EQ(udp1.token, 42);
  EXPECT_EQ(types(cfg::kFirstUdpSlot), (std::vector<int>{3, 3, 3, 3, 2}));
  EXPECT_EQ(config.unit_address, "127.0.0.1");
  EXPECT_EQ(config.pps_source, 0);
  EXPECT_DOUBLE_EQ(config.lever_mp1[1], -1.1);
  EXPECT_EQ(config.analog[0].source, 63);
}

// One channel line with its slot and the protocol, interval, token and variable numbers expected
// after reading it.
struct LineCase {
  const char* line;
  int slot;
  int protocol;
  int interval;
  int token;
  std::vector<int> vars;
};

class ChannelLines : public ReaderTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ChannelLines, Parse) {
  const LineCase& c = GetParam();
  // Each line is read under VERSION 2, so its numbers are not mapped through the old numbering.
  ASSERT_EQ(read_text(std::string("T051008\nVERSION 2\n") + c.line + "\n"), kCfuRead);
  const ChannelConfig& ch = config.channels[c.slot];
  EXPECT_EQ(ch.protocol, c.protocol);
  EXPECT_EQ(ch.interval, c.interval);
  EXPECT_EQ(ch.token, c.token);
  EXPECT_EQ(vars(c.slot), c.vars);
}

// As the rows show, COM1..COM4 fill slots 0..3 and UDP1, UDP2 slots 9 and 10; some protocols fill
// their own variable list and token; words that are no number are dropped, numbers of 500 and up
// or below 0 become 0, and an interval above 32767 is held at 32767.
INSTANTIATE_TEST_SUITE_P(
    Reader, ChannelLines,
    ::testing::Values(
        LineCase{"COM4 4800 8n1 NMEAN 100 GGA VTG", 3, -1, 100, 9, {65, 188, 189, 160}},
        LineCase{"COM1 9600 8n1 P23 20", 0, 0, 20, 23, {24, 25, 26, 21, 22, 23, 70, 168, 169, 173}},
        LineCase{"COM1 9600 8n1 BIN25 20", 0, 7, 20, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        LineCase{"COM1 9600 8n1 ATLAS 50 1", 0, 5, 50, 0, {63, 64, 276}},
        LineCase{"COM1 9600 8n1 PFREE 50 9", 0, 9, 50, 0, {336, 337}},
        LineCase{"COM1 9600 8n1 BIN26 50 0",
                 0,
                 8,
                 50,
                 0,
                 {226, 218, 219, 220, 63, 64, 65, 1, 2, 3, 236, 237}},
        LineCase{"COM1 9600 8n1 HMS 50", 0, 18, 50, 0, {}},
        // A protocol word inside a comment still counts; the first in table order wins.
        LineCase{"COM2 9600 FRM x # was NMEAP DAZOZA 100", 1, 0, 100, 0, {}},
        LineCase{"UDP2 5602 10.0.0.1 NMEAP 100 7 63 64W x 600 -1", 10, 1, 100, 7, {63, 64, 0, 0}},
        LineCase{"UDP1 57561 10.0.0.1 DAZOZA 70000 5 1", 9, 0, 32767, 5, {1}}));

TEST_F(ReaderTest, ChannelFieldsAndFraming) {
  ASSERT_EQ(read_text("T051008\nCOM1 115200 8o1 DAZOZA 10 1 1\nCOM2 9600 N81 8e1 DAZOZA 10 1 1\n"
                      "UDP1 57561 10.0.0.256 DAZOZA 10 1 1\n"),
            kCfuRead);
  // 115200 is kept in hundreds as 1152.
  EXPECT_EQ(config.channels[0].rate, 1152);
  EXPECT_EQ(config.channels[0].framing, cfg::kFraming8o1);
  EXPECT_EQ(config.channels[1].framing, cfg::kFraming8e1);  // the last one found decides
  const ChannelConfig& udp1 = config.channels[cfg::kFirstUdpSlot];
  EXPECT_EQ(udp1.port, 57561);                    // unsigned 16-bit
  EXPECT_EQ(udp1.address_text, "192.168.1.255");  // an octet above 255 is no address
  EXPECT_EQ(udp1.address, 0xC0A801FFu);
}

TEST_F(ReaderTest, BoundedFields) {
  // 35 numbers, more than fit in kVarTextCap characters or in kChannelVars entries.
  const std::string long_vars =
      "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 "
      "25 26 27 28 29 30 31 32 33 34 35";
  const std::string text = "T051008\nUDP1 3000 10.0.0.7" + std::string(40, 'x') + " DAZOZA 100 5 " +
                           long_vars + "\nMRU_IP " + std::string(30, '1') +
                           " 255.255.0.0\nANNOTATION " + std::string(100, 'a') + "\n";
  ASSERT_EQ(read_text(text), kCfuRead);
  const ChannelConfig& udp1 = config.channels[cfg::kFirstUdpSlot];
  EXPECT_EQ(udp1.address_text.size(), cfg::kChannelAddressCap);
  EXPECT_EQ(udp1.address, 0x0A000007u);
  EXPECT_EQ(udp1.var_text, long_vars.substr(0, cfg::kVarTextCap));
  EXPECT_EQ(udp1.var_count, cfg::kChannelVars);
  // An address word of 30 ones is kept to 21 characters, and the annotation of 100 to 78.
  EXPECT_EQ(config.unit_address, std::string(21, '1'));
  EXPECT_EQ(config.net_mask, "255.255.0.0");  // the long first word does not spill
  EXPECT_EQ(config.annotation, std::string(78, 'a'));
}

TEST_F(ReaderTest, AnalogueLines) {
  ASSERT_EQ(read_text("T051008\nVERSION 2\nANA1 1 63 10.000 0.000\nANA2 7 600 2000 -5\n"
                      "ANA3 2 500 nan 1\nANA4 1 63 10\n"),
            kCfuRead);
  // ANA2's mode 7, source 600 and gain 2000 each fall back to 0 on their own while its offset -5
  // stands; ANA4, with three values, is skipped whole.
  EXPECT_EQ(config.analog[0].mode, 1);
  EXPECT_EQ(config.analog[0].source, 63);
  EXPECT_DOUBLE_EQ(config.analog[0].gain, 10);
  EXPECT_EQ(config.analog[1].mode, 0);
  EXPECT_EQ(config.analog[1].source, 0);
  EXPECT_DOUBLE_EQ(config.analog[1].gain, 0);
  EXPECT_DOUBLE_EQ(config.analog[1].offset, -5);
  EXPECT_EQ(config.analog[2].source, 500);
  EXPECT_DOUBLE_EQ(config.analog[2].gain, 0);  // not a number is out of range
  EXPECT_EQ(config.analog[3].mode, 0);         // three values only: untouched
  EXPECT_EQ(config.analog[3].source, 0);
}

TEST_F(ReaderTest, WordAndValueKeywords) {
  ASSERT_EQ(read_text("T051008\nPPS_SRC COM2\nSPEED_SRC GPS\nMRU_IP 10.0.0.2\n"
                      "ANNOTATION MRU Default Lab 3\nVERBOSE 1 12\nSTATUS_BIT 5\n"
                      "R_CG 1 2\nR_MP1 1 2 3\nAFILT_CUT 4.5\nHEAVE_FILTER 2 8 0.5\n"
                      "EXT_HEAD_AGE x\nWFILT_CUT 12\nVDIM 100 20 8\n"),
            kCfuRead);
  EXPECT_EQ(config.pps_source, 3);
  EXPECT_EQ(config.speed_source, 0);  // unchanged
  // MRU_IP with one address sets neither address nor mask; both words are needed.
  EXPECT_EQ(config.unit_address, "");
  EXPECT_EQ(config.net_mask, "");
  EXPECT_EQ(config.origin, kConfigUnitBuild);
  // VERBOSE keeps its second value as the mask, in state rather than in the record.
  EXPECT_EQ(state.verbose_mask, 12);
  EXPECT_EQ(config.status_bit, 5);
  EXPECT_EQ(config.lever_cg, (std::array<double, 3>{0, 0, 0}));  // two values only
  EXPECT_EQ(config.lever_mp1, (std::array<double, 3>{1, 2, 3}));
  // AFILT_CUT sets the period of angle filter 9 and gives it a damping of 0.7.
  EXPECT_DOUBLE_EQ(config.angle_filters[9].period, 4.5);
  EXPECT_DOUBLE_EQ(config.angle_filters[9].damping, 0.7);
  EXPECT_EQ(config.heave_filter.type, 2);
  EXPECT_DOUBLE_EQ(config.heave_filter.period, 8);
  // After a word that is no number, EXT_HEAD_AGE reads 20.
  EXPECT_EQ(config.ext_head_age, 20);
  EXPECT_DOUBLE_EQ(config.wave_filter.period, 12);
  EXPECT_EQ(config.vessel_dim, (std::array<double, 3>{100, 20, 8}));
}

TEST_F(ReaderTest, MapOfTheOldNumbering) {
  // Old numbering: 3 gives 168 and 139 gives 0, 140 gives 190 and 349 gives 399, and 350 gives 0;
  // current numbering passes 499 through and gives 0 for 500 and for -1.
  EXPECT_EQ(map_v1_variable(3, cfg::kNumberingOld), 168);
  EXPECT_EQ(map_v1_variable(139, cfg::kNumberingOld), 0);
  EXPECT_EQ(map_v1_variable(140, cfg::kNumberingOld), 190);
  EXPECT_EQ(map_v1_variable(349, cfg::kNumberingOld), 399);
  EXPECT_EQ(map_v1_variable(350, cfg::kNumberingOld), 0);
  EXPECT_EQ(map_v1_variable(499, cfg::kNumberingCurrent), 499);
  EXPECT_EQ(map_v1_variable(500, cfg::kNumberingCurrent), 0);
  EXPECT_EQ(map_v1_variable(-1, cfg::kNumberingCurrent), 0);
}

}  // namespace
}  // namespace vorn
