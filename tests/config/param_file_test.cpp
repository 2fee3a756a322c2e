// The calibration parameter file against a golden .par, the file kind of a
// name as a table, the image check value, and the two image decoders on
// images laid out here from the published offsets.
#include "config/param_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "config/text_io.h"

namespace vorn {
namespace {

// Binary mode keeps CR bytes, so the golden comparison is byte for byte; a file that cannot be
// opened reads as an empty string.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ParamFile, MatchesTheGoldenFile) {
  ParamRecord r;
  r.version = 3;
  r.unit_id = 1234;
  // Each entry gets a value tied to its index, rate[i] = i + 1 and acce[i] = -(i + 1) * 0.5e-3
  // (acce[3] is -0.002), so a value written in the wrong place shows up against the golden file.
  for (int i = 0; i < kSensorParamCount; ++i) {
    r.rate[i] = i + 1;
    r.acce[i] = -(i + 1) * 0.5e-3;
  }
  const auto golden = std::filesystem::path(VORN_SOURCE_DIR) / "tests/config/data/golden.par";
  // The golden file holds CRLF line ends, so the generated text is converted before comparing.
  EXPECT_EQ(crlf_text(params_file_text(r)), slurp(golden));
}

// One row: the name passed in, the kind expected back, and what the name must read after the call,
// since file_kind_of_name shortens it in place.
struct KindCase {
  const char* name;
  int kind;
  const char* cut;
};

TEST(ParamFile, FileKindOfName) {
  const KindCase cases[] = {
      {"cal.par", kFileKindPar, "cal"},
      {"cal.new.par", kFileKindOther, "cal"},
      {"mru.cfu", kFileKindCfu, "mru"},
      {"x.exe", kFileKindExe, "x"},
      {"mru.sys", kFileKindSys, "mru"},
      {"a.parx", kFileKindPar, "a"},  // three characters are compared
      {"a.pa", kFileKindOther, "a"},
      {"name", kFileKindOther, "name"},
      {"dir.v2/cal.par", kFileKindPar, "dir.v2/cal"},  // the directory keeps its dots
      {"d.x\\sub\\m.cfu", kFileKindCfu, "d.x\\sub\\m"},
      {"dir.v2/name", kFileKindOther, "dir.v2/name"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.name;
    EXPECT_EQ(file_kind_of_name(path), c.kind);
    EXPECT_EQ(path, c.cut);
  }
}

TEST(ParamFile, CheckValue) {
  const char* digits = "123456789";
  EXPECT_EQ(crc16_image(reinterpret_cast<const uint8_t*>(digits), 9), 0x906E);
  EXPECT_EQ(crc16_image(nullptr, 0), 0);
}

// Images laid out from the offsets: little-endian, check value high byte first.
class Image {
 public:
  // Zero-filled, with the marker in byte 0; both parsers reject an image whose first byte differs.
  explicit Image(size_t size) : bytes(size, 0) { bytes[0] = kImageMarker; }
  // Low byte first: 0x1234 at 19 puts 0x34 in byte 19 and 0x12 in byte 20.
  void u16(size_t at, uint16_t v) {
    bytes[at] = v & 0xFF;
    bytes[at + 1] = v >> 8;
  }
  void u32(size_t at, uint32_t v) {
    u16(at, v & 0xFFFF);
    u16(at + 2, v >> 16);
  }
  // The double's bit pattern is written low byte first by shifting, so the layout does not depend
  // on the host's byte order.
  void f64(size_t at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  // The check value covers bytes 1 to check_at - 1, leaving out the marker, and is stored high
  // byte first; for the config image that is bytes 1..22, with the value in 23 and 24.
  void seal(size_t check_at) {
    const uint16_t crc = crc16_image(bytes.data() + 1, check_at - 1);
    bytes[check_at] = crc >> 8;
    bytes[check_at + 1] = crc & 0xFF;
  }
  std::vector<uint8_t> bytes;
};

// Latitude fills bytes 11..18, size_comp 19..20, decone 21..22 and the check value 23..24.
Image config_image() {
  Image im(kConfigImageSize);
  im.f64(11, 59.5);
  im.u16(19, 0x1234);
  im.u16(21, 0xBEEF);
  im.seal(23);
  return im;
}

TEST(ConfigImage, DecodesAndChecks) {
  UnitConfig c;
  Image good = config_image();
  ASSERT_EQ(config_parse_image(c, good.bytes.data(), good.bytes.size()), kImageOk);
  EXPECT_DOUBLE_EQ(c.latitude, 59.5);
  EXPECT_EQ(c.size_comp, 0x1234);
  EXPECT_EQ(c.decone, 0xBEEF);

  Image bad_check = config_image();
  // Byte 24 is the check value's low byte.
  bad_check.bytes[24] ^= 1;
  Image bad_marker = config_image();
  bad_marker.bytes[0] = 0xDA;
  Image changed = config_image();
  changed.bytes[12] ^= 0x40;  // a field changed after sealing
  for (Image* im : {&bad_check, &bad_marker, &changed}) {
    // A fresh record each time: latitude still 0 shows that a rejected image writes nothing.
    UnitConfig untouched;
    EXPECT_EQ(config_parse_image(untouched, im->bytes.data(), im->bytes.size()), kImageBad);
    EXPECT_EQ(untouched.latitude, 0);
  }
  EXPECT_EQ(config_parse_image(c, good.bytes.data(), kConfigImageSize - 1), kImageBad);
}

Image param_image(uint32_t serial) {
  Image im(kParamImageSize);
  im.u16(1, 7);
  im.u32(3, serial);
  im.u32(7, 0xA5A5A5A5);
  for (int set = 0; set < 2; ++set) {
    // The second set starts 48 * 8 = 384 bytes after the first, at 395, and ends at 778, just
    // before the check value at 779.
    const size_t base = set == 0 ? 11 : 395;
    for (int i = 0; i < 48; ++i) im.f64(base + 8 * i, (set == 0 ? 1 : -1) * (i + 0.25));
  }
  im.seal(779);
  return im;
}

TEST(ParamImage, DecodesTheSetsInTheirOrder) {
  ParamRecord r;
  Image im = param_image(24517);
  ASSERT_EQ(params_parse_image(r, im.bytes.data(), im.bytes.size(), 24517), kImageOk);
  EXPECT_EQ(r.version, 7);
  EXPECT_EQ(r.unit_id, 24517);
  EXPECT_EQ(r.image_word, 0xA5A5A5A5u);
  // The image holds the two matrices first, then the three rows of ten.
  EXPECT_DOUBLE_EQ(r.rate[kFirstMatrix], 0.25);
  EXPECT_DOUBLE_EQ(r.rate[kSecondMatrix], 9.25);
  EXPECT_DOUBLE_EQ(r.rate[0], 18.25);
  EXPECT_DOUBLE_EQ(r.rate[29], 47.25);
  EXPECT_DOUBLE_EQ(r.acce[47], -17.25);
}

TEST(ParamImage, OtherUnitShortAndBadImages) {
  ParamRecord r;
  Image im = param_image(24517);
  // The serial is intact but the expected unit differs, which is reported apart from a bad image.
  EXPECT_EQ(params_parse_image(r, im.bytes.data(), im.bytes.size(), 24518), kImageOtherUnit);
  EXPECT_EQ(params_parse_image(r, im.bytes.data(), kParamImageSize - 1, 24517), kImageBad);
  // Byte 500 lies in the second set, so the check value no longer matches.
  im.bytes[500] ^= 1;
  EXPECT_EQ(params_parse_image(r, im.bytes.data(), im.bytes.size(), 24517), kImageBad);
  EXPECT_EQ(r.unit_id, 0);  // nothing filled from a failed image
}

}  // namespace
}  // namespace vorn
