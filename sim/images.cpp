// The unit's binary images (see images.h).
#include "images.h"

#include <algorithm>

#include "protocol/catalogue.h"

namespace vorn::sim {
namespace {

constexpr uint8_t kMarker = 0xDB;
constexpr uint8_t kWrongMarker = 0xDC;
constexpr int kShortBy = 3;  // bytes an image cut short lacks
constexpr int kMatrixValues = 9;
constexpr int kRowValues = 30;
constexpr int kFirstMatrix = 30;  // elements of the first matrix in a set
constexpr int kSecondMatrix = 39;

// The check over bytes 1..end-1, written high byte first, then the faults.
Bytes finish(ByteWriter& w, ImageFault fault) {
  // The check covers bytes 1 to the end but not the marker, so the marker fault later leaves the
  // check valid; it is computed before be16 appends it, so it never covers itself.
  uint16_t crc = image_crc(w.written().data() + 1, w.size() - 1);
  // Flipping one bit in each half makes both check bytes wrong.
  if (fault == ImageFault::kCrc) crc ^= 0x0101;
  w.be16(crc);
  Bytes image = w.take();
  if (fault == ImageFault::kMarker) image[0] = kWrongMarker;
  // The cut comes after the check is appended, so it drops both check bytes and one data byte.
  if (fault == ImageFault::kShort) image.resize(image.size() - kShortBy);
  return image;
}

// A sensor set as the image lays it out: the two matrices, then the rows.
void sensor_set(ByteWriter& w, double (*value)(int)) {
  // Matrices are written before rows, though rows hold elements 0..29, so each sensor set is 48
  // values, 384 bytes.
  for (int i = 0; i < kMatrixValues; ++i) w.le_f64(value(kFirstMatrix + i));
  for (int i = 0; i < kMatrixValues; ++i) w.le_f64(value(kSecondMatrix + i));
  for (int i = 0; i < kRowValues; ++i) w.le_f64(value(i));
}

}  // namespace

uint16_t image_crc(const uint8_t* data, size_t count) {
  if (count == 0) return 0;
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < count; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
  }
  return static_cast<uint16_t>(~crc);
}

// For example, rate_value(0) is 0.125 and acce_value(29) is -1.875.
double rate_value(int i) { return (i + 1) / 8.0; }
double acce_value(int i) { return -(i + 1) / 16.0; }

Bytes config_image(const UnitDescription& d) {
  ByteWriter w;
  w.u8(kMarker);
  w.le16(1);  // format word
  w.le32(0);
  w.le32(0);
  w.le_f64(d.config_image.latitude);
  // 1 + 2 + 4 + 4 + 8 + 2 + 2 bytes plus the 2-byte check gives kConfigImageBytes, 25.
  w.le16(d.config_image.size_comp);
  w.le16(d.config_image.decone);
  return finish(w, d.faults.image);
}

Bytes param_image(const UnitDescription& d) {
  ByteWriter w;
  w.u8(kMarker);
  w.le16(d.params.format);
  w.le32(d.faults.image == ImageFault::kSerial ? d.serial + 1 : d.serial);
  w.le32(d.params.word);
  sensor_set(w, rate_value);
  // 11 header bytes plus 2 × 384 plus the check gives 781.
  sensor_set(w, acce_value);
  return finish(w, d.faults.image);
}

Bytes config_image_payload(const UnitDescription& d) {
  Bytes p{cat::kCmdConfigImage, 0};
  const Bytes image = config_image(d);
  p.insert(p.end(), image.begin(), image.end());
  return p;
}

Bytes param_block_payload(const UnitDescription& d, int block) {
  // An out-of-range block gets no header either.
  if (block < 0 || block >= kParamBlocks) return {};
  const Bytes image = param_image(d);
  // Block 7 takes bytes 686 to min(781, 784), so it carries 95 bytes.
  const size_t from = std::min(image.size(), static_cast<size_t>(block * kParamBlockBytes));
  const size_t to = std::min(image.size(), from + kParamBlockBytes);
  Bytes p{cat::kCmdParamBlock, static_cast<uint8_t>(block)};
  p.insert(p.end(), image.begin() + static_cast<long>(from), image.begin() + static_cast<long>(to));
  return p;
}

}  // namespace vorn::sim
