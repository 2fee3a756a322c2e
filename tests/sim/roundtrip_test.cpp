// What the simulated unit encodes, received by the tool's receiver and
// exchange and read back by its record reader, matches its description:
// identity, the information pages of every software generation, status
// items, event blocks, the hardware error vector, saved data and the welcome
// datagram that answers a discovery.
#include <cstring>

#include "sim_fixture.h"

namespace vorn::sim::test {
namespace {

using namespace cat;

TEST(SimRoundTrip, IdentityAnswerCarriesTheDescribedText) {
  UnitBench b(quiet(sample("current.unit")));
  b.gate_on();
  ASSERT_EQ(b.ask({kCmdIdentity}), 2);
  EXPECT_EQ(b.answer[0], kKindIdentity);
  const char* text = reinterpret_cast<const char*>(&b.answer[2]);
  EXPECT_STREQ(text, "MRU5 5.06.11 Apr 12 2023 vorn unit");
  EXPECT_EQ(text[4], ' ');
  EXPECT_EQ(b.answer[1], std::strlen(text) + 1);
}

// Asks for one page and answers its data (the payload after 0x20 and the page).
const uint8_t* page(UnitBench& b, int number) {
  CommandFrame f = command_frame({kCmdRead, static_cast<uint8_t>(number), 0, 0, 0});
  EXPECT_EQ(exchange_frame(b.ctx, f, 1, b.answer), 2);
  EXPECT_EQ(b.answer[0], kKindData);
  EXPECT_EQ(b.answer[2], kCmdRead);
  EXPECT_EQ(b.answer[3], number);
  return &b.answer[4];
}

struct LayoutCase {
  const char* file;
  int sw_version;      // 0: as the sample has it
  int further_boards;  // board records after the voltages: 0 (older layout), 3 or 5
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.file << " " << c.sw_version; }

class SimPages : public ::testing::TestWithParam<LayoutCase> {};

// Every field of page 0x87 read back by the tool's offsets equals the
// description; the junction box and the voltages in the layout the
// software version selects.
TEST_P(SimPages, RecordMatchesTheDescription) {
  UnitDescription d = quiet(sample(GetParam().file));
  if (GetParam().sw_version != 0) d.sw_version = GetParam().sw_version;
  UnitBench b(d);
  b.gate_on();
  EXPECT_STREQ(reinterpret_cast<const char*>(page(b, 0x84)), d.annotation.c_str());
  EXPECT_STREQ(reinterpret_cast<const char*>(page(b, 0x85)), d.vessel_info.c_str());
  EXPECT_STREQ(reinterpret_cast<const char*>(page(b, 0x86)), d.unit_text.c_str());
  page(b, 0x87);
  const Record r = read_record(b.answer);

  EXPECT_EQ(r.sw_version, d.sw_version);
  EXPECT_EQ(r.serial, d.serial);
  EXPECT_EQ(r.type_code, d.type_code);
  EXPECT_EQ(r.version_letter, d.version_letter);
  EXPECT_EQ(r.kvs_variant, d.kvs_variant);
  EXPECT_EQ(r.variant, d.variant);
  EXPECT_EQ(r.sw_level, d.sw_level);
  EXPECT_EQ(r.options, d.options);
  EXPECT_EQ(r.build_date, d.build_date);
  EXPECT_EQ(r.status_word, d.status_word);
  EXPECT_EQ(r.run_time, d.run_time);
  EXPECT_EQ(r.unit_time, b.clock.calendar_seconds());  // "unit_time host"
  if (d.sw_version >= 5201) {
    EXPECT_EQ(r.flag_word, d.flag_word);
  }
  for (int slot : {0, 1}) {
    EXPECT_EQ(r.boards[slot].code, d.boards[slot].code);
    EXPECT_EQ(r.boards[slot].version, d.boards[slot].version);
    EXPECT_EQ(r.boards[slot].revision, d.boards[slot].revision);
    EXPECT_EQ(r.boards[slot].number, d.boards[slot].number);
    EXPECT_EQ(r.boards[slot].serial, d.boards[slot].serial);
  }
  EXPECT_EQ(r.jb_serial, d.junction_box.serial);
  if (d.sw_version >= 5320) {
    EXPECT_EQ(r.jb_type, d.junction_box.type);
    EXPECT_EQ(r.jb_code, d.junction_box.code);
  }
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(r.sensor_code[i], d.sensors[i].code) << i;
    EXPECT_EQ(r.sensor_serial[i], d.sensors[i].serial) << i;
  }
  EXPECT_EQ(r.data_channel, d.data_channel);
  // The older layout reports converter counts: the values come back to the
  // converter's resolution (a few millivolts, a few hundredths of a degree).
  const bool older = GetParam().further_boards == 0;
  const double volt_tolerance = older ? 0.005 : 0.0005;
  const double temp_tolerance = older ? 0.05 : 0.002;
  for (int i = 0; i < (older ? 7 : 12); ++i)
    EXPECT_NEAR(r.volts[i], d.volts[i], volt_tolerance) << i;
  for (int i = 0; i < (older ? 5 : 6); ++i)
    EXPECT_NEAR(r.temps[i], d.temps[i], temp_tolerance) << i;
  for (int i = 0; i < GetParam().further_boards; ++i) {
    EXPECT_EQ(r.boards[3 + i].code, d.boards[3 + i].code) << i;
    EXPECT_EQ(r.boards[3 + i].serial, d.boards[3 + i].serial) << i;
  }
  for (int i = 0; i < (older ? 0 : 8); ++i) EXPECT_EQ(r.error_words[i], d.error_words[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SimPages,
    ::testing::Values(LayoutCase{"current.unit", 0, 5},  // 5611
                      LayoutCase{"current.unit", 5501, 5}, LayoutCase{"current.unit", 5500, 3},
                      LayoutCase{"current.unit", 5403, 3}, LayoutCase{"current.unit", 5399, 5},
                      LayoutCase{"current.unit", 1999, 5},  // a development build: as 5600
                      LayoutCase{"old5320.unit", 0, 3},     // junction box letter "S"
                      LayoutCase{"old5400.unit", 0, 0},     // older voltage layout
                      LayoutCase{"old5400.unit", 5402, 0}, LayoutCase{"old5400.unit", 5300, 0},
                      LayoutCase{"remote.unit", 0, 0}),  // 5107: board-6 junction box
    [](const auto& info) {
      const std::string file = info.param.file;
      return file.substr(0, file.find('.')) + "_" + std::to_string(info.param.sw_version);
    });

TEST(SimPages, JunctionBoxLetterOf5320) {
  UnitBench b(quiet(sample("old5320.unit")));
  b.gate_on();
  page(b, 0x87);
  const Record r = read_record(b.answer);
  EXPECT_EQ(r.boards[6].code, 'S');
  EXPECT_EQ(r.jb_type, 3);
  EXPECT_EQ(r.boards[6].version, 'A');
  EXPECT_EQ(r.boards[6].revision, 'B');
}

TEST(SimPages, ImuGivesTheShortRecordWithoutTheGate) {
  UnitDescription d = quiet(sample("imu.unit"));
  UnitBench b(d);  // no "$PQDV,88": an IMU takes binary commands at once
  page(b, 0x87);
  EXPECT_EQ(b.answer[1], 2 + 40);
  const Record r = read_imu_record(b.answer);
  EXPECT_EQ(r.sw_version, d.sw_version);
  EXPECT_EQ(r.serial, d.serial);
  EXPECT_EQ(r.type_code, d.type_code);
  EXPECT_EQ(r.options, d.options);
  EXPECT_EQ(r.build_date, d.build_date);
  EXPECT_EQ(r.status_word, d.status_word);
  EXPECT_EQ(r.run_time, d.run_time);
  EXPECT_EQ(r.boards[0].code, 101);
  EXPECT_EQ(r.boards[0].serial, d.boards[0].serial);
  EXPECT_STREQ(reinterpret_cast<const char*>(page(b, 0x86)), d.unit_text.c_str());
}

TEST(SimStatusItems, ItemsZeroToFourAndTheRunningClock) {
  UnitDescription d = quiet(sample("current.unit"));
  d.hw_errors[4] = 0x2;  // a setup error: item 1 flags hardware errors
  UnitBench b(d);
  b.gate_on();
  EXPECT_EQ(query_status_item(b.ctx, 0), d.status_word);
  EXPECT_EQ(query_status_item(b.ctx, 1), 1);
  EXPECT_EQ(query_status_item(b.ctx, 3), d.starts);
  EXPECT_EQ(query_status_item(b.ctx, 4), d.run_time);
  b.pass(7200 * 1000);
  EXPECT_EQ(query_status_item(b.ctx, 4), d.run_time + 7200);

  d.hw_errors = {};
  d.hw_errors[2] = 0xFFFFFFFF;  // an unused word is no error
  UnitBench clean(d);
  clean.gate_on();
  EXPECT_EQ(query_status_item(clean.ctx, 1), 0);
}

// Reads one event block part the way the status view does: entries from
// payload offset 2 in steps of 8 while the offset is below n - 4.
std::vector<Event> block(UnitBench& b, int number, int part) {
  CommandFrame f =
      command_frame({kCmdRead, static_cast<uint8_t>(number), static_cast<uint8_t>(part)});
  std::vector<Event> out;
  if (await_answer(b.ctx, f, kKindData, kCmdRead, static_cast<uint8_t>(number), b.answer) != 1)
    return out;
  const int n = b.answer[1];
  for (int off = 2; off < n - 4; off += 8) {
    const uint8_t* e = &b.answer[2 + off];
    out.push_back(
        {be32_at(e), static_cast<uint16_t>(be16_at(e + 4)), static_cast<uint16_t>(be16_at(e + 6))});
  }
  return out;
}

TEST(SimEvents, BlocksComeNewestFirstInTwoParts) {
  UnitDescription d = quiet(sample("current.unit"));
  d.events[5].clear();
  for (uint16_t i = 0; i < 20; ++i)  // listed oldest first on purpose
    d.events[5].push_back({1700000000u + i * 60u, static_cast<uint16_t>(0x8000 | i), i});
  UnitBench b(d);
  b.gate_on();
  const std::vector<Event> first = block(b, 5, 0);
  const std::vector<Event> second = block(b, 5, 1);
  ASSERT_EQ(first.size(), 16u);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(first[0].time, 1700000000u + 19 * 60u);
  EXPECT_EQ(first[0].code, 0x8000 | 19);
  EXPECT_EQ(second[3].time, 1700000000u);
  EXPECT_EQ(second[3].number, 0);
  EXPECT_TRUE(block(b, 6, 0).empty());  // a type without entries answers none
  EXPECT_EQ(block(b, 1, 0).size(), 2u);
}

TEST(SimEvents, HardwareVectorAndSavedData) {
  UnitDescription d = quiet(sample("current.unit"));
  for (int i = 0; i < 16; ++i) d.hw_errors[i] = 0x01010101u * i;
  UnitBench b(d);
  b.gate_on();
  CommandFrame hw = command_frame({kCmdRead, kReadHwErrors, 0});
  ASSERT_EQ(await_answer(b.ctx, hw, kKindData, kCmdRead, kReadHwErrors, b.answer), 1);
  ASSERT_EQ(b.answer[1], 2 + 16 * 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(be32_at(&b.answer[4 + 4 * i]), d.hw_errors[i]);
  CommandFrame saved = command_frame({kCmdRead, kReadSavedWords, 1});
  ASSERT_EQ(await_answer(b.ctx, saved, kKindData, kCmdRead, kReadSavedWords, b.answer), 1);
  ASSERT_EQ(b.answer[1], 2 + 8 * 4);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(be32_at(&b.answer[4 + 4 * i]), d.saved_data[i]);
}

// The answer to the announce order: "c", 20, 8 with the serial number at
// offset 17 of the datagram, or "c", 35, 7 with it at offset 29.
TEST(SimDiscovery, WelcomeCarriesTheSerialWhereTheToolLooks) {
  UnitBench b(quiet(sample("current.unit")));
  b.gate_on();
  ASSERT_EQ(b.ask({kCmdService, kServiceGuard, kSvcAnnounce}), 2);
  EXPECT_EQ(b.answer[0], 'c');
  EXPECT_EQ(b.answer[1], 20);
  EXPECT_EQ(b.answer[2], 8);
  EXPECT_EQ(be16_at(&b.answer[17]), 24517);
  ProtocolContext& ctx = b.ctx;
  EXPECT_EQ(describe_frame(ctx, b.answer), kDescribeMessage);
  EXPECT_STREQ(ctx.frame_text, "MRU welcome message");

  UnitBench remote(quiet(sample("remote.unit")));
  remote.gate_on();
  ASSERT_EQ(remote.ask({kCmdService, kServiceGuard, kSvcAnnounce}), 2);
  EXPECT_EQ(remote.answer[1], 35);
  EXPECT_EQ(remote.answer[2], 7);
  EXPECT_EQ(be16_at(&remote.answer[29]), 40122);
  describe_frame(remote.ctx, remote.answer);
  EXPECT_STREQ(remote.ctx.frame_text, "DeRu 1.07 battery module");
}

}  // namespace
}  // namespace vorn::sim::test
