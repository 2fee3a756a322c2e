// Image decoders, the parameter file text and file kinds (see param_file.h).
#include "config/param_file.h"

#include <cstdarg>
#include <cstdio>

#include "protocol/bytes.h"

namespace vorn {

namespace {

// Configuration image fields.
constexpr size_t kCfgLatitude = 11;
// latitude is an 8-byte double at bytes 11..18, size_comp two bytes at 19..20 and decone two bytes
// at 21..22. The 2-byte check at 23..24 ends the 25-byte image.
constexpr size_t kCfgSizeComp = 19;
constexpr size_t kCfgDecone = 21;
constexpr size_t kCfgCheck = 23;  // over bytes 1..22

// Parameter image fields.
constexpr size_t kParFormat = 1;
// Each sensor set is 48 doubles, or 384 bytes. Rate runs from byte 11 to 394, acce from 395 to
// 778, and the check at 779..780 gives the 781-byte image.
constexpr size_t kParSerial = 3;
constexpr size_t kParWord = 7;
constexpr size_t kParRateSet = 11;
constexpr size_t kParAcceSet = 395;
constexpr size_t kParCheck = 779;  // over bytes 1..778
constexpr int kMatrixValues = 9;
constexpr int kAxes = 3;

constexpr uint16_t kCrcPreset = 0xFFFF;
constexpr uint16_t kCrcPolynomial = 0x8408;  // 0x1021 reflected

// The stored check: the CRC's high byte first.
bool check_matches(const uint8_t* image, size_t from, size_t at) {
  // The stored value is read as big-endian and compared with the CRC of bytes from..at-1.
  return ByteReader(image + at, 2).be16() == crc16_image(image + from, at - from);
}

// A sensor set as the image lays it out: the two matrices, then the rows.
void sensor_set(SensorParams& set, ByteReader& in) {
  // Only 48 of the set's elements are read: both matrices first, then the three coefficient rows.
  for (int i = 0; i < kMatrixValues; ++i) set[kFirstMatrix + i] = in.le_f64();
  for (int i = 0; i < kMatrixValues; ++i) set[kSecondMatrix + i] = in.le_f64();
  for (int i = 0; i < kAxes * kCoefficientsPerAxis; ++i) set[i] = in.le_f64();
}

struct Kind {
  const char* extension;
  int kind;
};
constexpr Kind kKinds[] = {
    {"par", kFileKindPar}, {"cfu", kFileKindCfu}, {"exe", kFileKindExe}, {"sys", kFileKindSys}};
// Only the first three characters of the extension word are compared. "cfux" matches "cfu", while
// "cf" matches nothing.
constexpr size_t kKindChars = 3;

}  // namespace

uint16_t crc16_image(const uint8_t* data, size_t count) {
  if (count == 0) return 0;
  uint16_t crc = kCrcPreset;
  for (size_t i = 0; i < count; ++i) {
    // The byte is folded in at the low end and shifted out bit by bit to the right, as the
    // reflected polynomial requires.
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kCrcPolynomial) : crc >> 1;
  }
  return static_cast<uint16_t>(~crc);
}

int config_parse_image(UnitConfig& config, const uint8_t* image, size_t size) {
  if (size < kConfigImageSize || image[0] != kImageMarker) return kImageBad;
  // Both tests come before any field is written, so a rejected image leaves config as it was.
  if (!check_matches(image, 1, kCfgCheck)) return kImageBad;
  ByteReader in(image, size);
  config.latitude = in.seek(kCfgLatitude).le_f64();
  config.size_comp = in.seek(kCfgSizeComp).le16();
  config.decone = in.seek(kCfgDecone).le16();
  return kImageOk;
}

int params_parse_image(ParamRecord& record, const uint8_t* image, size_t size, int32_t serial) {
  if (size < kParamImageSize || image[0] != kImageMarker) return kImageBad;
  ByteReader in(image, size);
  const int32_t unit_id = static_cast<int32_t>(in.seek(kParSerial).le32());
  // The serial is tested before the check value, so an image from another unit gives -4 even if
  // its check is also wrong.
  if (unit_id != serial) return kImageOtherUnit;
  if (!check_matches(image, 1, kParCheck)) return kImageBad;
  record.version = in.seek(kParFormat).le16();
  record.unit_id = unit_id;
  record.image_word = in.seek(kParWord).le32();
  sensor_set(record.rate, in.seek(kParRateSet));
  sensor_set(record.acce, in.seek(kParAcceSet));
  return kImageOk;
}

namespace {

constexpr const char* kCoefficientHeader =
    " ---- c0 ---------- k0 ---------- p0 ---------- c1 ---------- k1 ---------- p1 "
    "---------- x1 ---------- c2 ---";
constexpr const char* kUnitRow =
    "0.000000e+00  0.000000e+00  0.000000e+00  1.000000e+00  "
    "0.000000e+00  0.000000e+00  0.000000e+00  0.000000e+00 \n";
// The coefficients written for one axis, by their element in the row: c0,
// k0, p0, c1, k1, p1, x1, c2 (elements 3 and 9 are not written).
constexpr int kWrittenCoefficients[] = {0, 2, 1, 4, 6, 5, 7, 8};

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...) {
  // vsnprintf cuts output longer than 255 characters.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

void sensor_lines(std::string& out, const SensorParams& set, const char* header_end) {
  for (int k = 0; k < kAxes; ++k) {
    // Row k of each 3x3 matrix starts at offset 3k; the two matrices are printed side by side on
    // one line.
    const double* m1 = &set[kFirstMatrix + 3 * k];
    const double* m2 = &set[kSecondMatrix + 3 * k];
    append(out, " %13.5e %13.5e %13.5e %13.5e %13.5e %13.5e \n", m1[0], m1[1], m1[2], m2[0], m2[1],
           m2[2]);
  }
  out += "\n";
  out += "%";
  out += kCoefficientHeader;
  // The RATE block's header gets "\r\n" and ACCE's gets "\n".
  out += header_end;
  for (int k = 0; k < kAxes; ++k) {
    const double* row = &set[kCoefficientsPerAxis * k];
    // The elements are written in the order 0, 2, 1, 4, 6, 5, 7, 8.
    for (int e : kWrittenCoefficients) append(out, " %13.5e", row[e]);
    out += " \n";
  }
}

}  // namespace

std::string params_file_text(const ParamRecord& r) {
  std::string out = "P130404 \n";
  append(out, "VERSION  %d \n", r.version);
  append(out, "mru_id = %d \n", r.unit_id);
  append(out, "source = %s \n", r.source.c_str());
  append(out, "info = MRU %s \n", r.source.c_str());
  append(out, "written = %s \n", r.source.c_str());
  out += "\nMAGN \n";
  for (int k = 0; k < kAxes; ++k) {
    // MAGN is written as fixed rows: row k has 1 in column k and zeros in the other five columns.
    double row[6] = {0, 0, 0, 0, 0, 0};
    row[k] = 1;
    append(out, " % 13.5e % 13.5e % 13.5e % 13.5e % 13.5e % 13.5e \n", row[0], row[1], row[2],
           row[3], row[4], row[5]);
  }
  out += "\n";
  out += kCoefficientHeader;
  out += "\n";
  for (int k = 0; k < kAxes; ++k) out += kUnitRow;
  out += "\n\nRATE \n";
  sensor_lines(out, r.rate, "\r\n");
  out += "\n\nACCE \n";
  sensor_lines(out, r.acce, "\n");
  out += "\n% --- end of parameter file---\n";
  return out;
}

int file_kind_of_name(std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  // Only the first dot of the file's own name counts, so "dir.x/mru.cfu.bak" gives the word "cfu"
  // and the path "dir.x/mru".
  const size_t dot = path.find('.', name_start);
  if (dot == std::string::npos) return kFileKindOther;
  const size_t next = path.find('.', dot + 1);
  const std::string word =
      path.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
  // The path is cut even when the word matches no kind.
  path.erase(dot);
  for (const Kind& k : kKinds)
    if (word.compare(0, kKindChars, k.extension) == 0) return k.kind;
  return kFileKindOther;
}

}  // namespace vorn
