// The paced serial line of the simulated unit: bytes arrive one byte time
// after another, in order, never early; an idle line starts again from the
// moment bytes are put on it; a full line loses what does not fit. Also the
// description word and the command-line flag that turn pacing on.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/line_pacer.h"
#include "sim/server.h"
#include "sim_fixture.h"

namespace vorn::sim::test {
namespace {

TEST(LinePacer, ByteTimesFollowTheFraming) {
  struct Case {
    int baud;
    bool parity;
    int stop_bits;
    int64_t ns;
  };
  const Case cases[] = {
      {921600, false, 2, 11935},  // 11 bits
      {9600, true, 1, 1145833},   // 11 bits
      {9600, false, 1, 1041666},  // 10 bits
      {0, false, 2, 0},           // no rate: no pacing
  };
  for (const Case& c : cases)
    EXPECT_EQ(byte_time_ns(c.baud, c.parity, c.stop_bits), c.ns) << c.baud;
}

TEST(LinePacer, BytesArriveOneByteTimeApartAndNeverEarly) {
  LinePacer line;
  line.set_byte_ns(100);
  const uint8_t data[] = {1, 2, 3, 4};
  ASSERT_EQ(line.put(data, 4, 1000), 4);
  uint8_t out[8];
  EXPECT_EQ(line.take(out, 8, 1099), 0);
  EXPECT_EQ(line.due_in_ns(1099), 301);  // the last byte's time
  EXPECT_EQ(line.take(out, 8, 1100), 1);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(line.take(out, 8, 1350), 2);  // 1200 and 1300
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 3);
  // More put while the line is busy queues behind the last byte (at 1400).
  const uint8_t more[] = {5};
  line.put(more, 1, 1350);
  EXPECT_EQ(line.take(out, 1, 2000), 1);  // capacity holds
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(line.take(out, 8, 2000), 1);
  EXPECT_EQ(out[0], 5);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(line.due_in_ns(2000), -1);
  // An idle line starts from the moment of the put.
  line.put(data, 1, 5000);
  EXPECT_EQ(line.due_in_ns(5000), 100);
}

TEST(LinePacer, WithoutARateBytesPassAtOnce) {
  LinePacer line;
  const uint8_t data[] = {7, 8};
  line.put(data, 2, 50);
  uint8_t out[2];
  EXPECT_EQ(line.take(out, 2, 50), 2);
}

TEST(LinePacer, FullLineLosesTheRest) {
  LinePacer line;
  std::vector<uint8_t> big(static_cast<size_t>(kPacedBytesMax) + 10, 0x55);
  EXPECT_EQ(line.put(big.data(), static_cast<int>(big.size()), 0), kPacedBytesMax);
}

TEST(LinePacer, PacingIsChosenInTheDescriptionOrOnTheCommandLine) {
  const std::string units = std::string(VORN_SOURCE_DIR) + "/sim/units";
  std::ifstream in(units + "/current.unit");
  std::string text(std::istreambuf_iterator<char>(in), {});
  const std::string line = "serial_line      115200 none";
  const size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos);
  UnitDescription d;
  ASSERT_EQ(
      parse_description(text.substr(0, at) + line + " paced strict" + text.substr(at + line.size()),
                        units, d),
      std::nullopt);
  EXPECT_TRUE(d.paced_line);
  EXPECT_TRUE(d.strict_line);
  EXPECT_NE(parse_description(text.substr(0, at) + line + " fast" + text.substr(at + line.size()),
                              units, d),
            std::nullopt);

  Options o;
  ASSERT_EQ(parse_options({"--unit", "x.unit", "--pty", "/tmp/x", "--paced-line"}, o),
            std::nullopt);
  UnitDescription from_options;
  ASSERT_EQ(apply_setup(o.units[0], from_options), std::nullopt);
  EXPECT_TRUE(from_options.paced_line);
}

}  // namespace
}  // namespace vorn::sim::test
