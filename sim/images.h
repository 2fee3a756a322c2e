// The binary images of a unit of the binary-configuration kind: the
// configuration image (answer to command 10) and the calibration parameter
// image (eight blocks, answers to command 11), laid out little-endian with
// their CRC-16 (X.25 kind, stored high byte first), and with the image
// faults of the description (wrong check, wrong marker, another unit's
// serial number, an image cut short).
//
// This is the unit's side, written from the published layout with its own
// CRC, apart from the tool's decoders, so the two check each other.
#pragma once

#include <cstdint>

#include "description.h"
#include "records.h"

namespace vorn::sim {

constexpr int kConfigImageBytes = 25;
constexpr int kParamImageBytes = 781;
constexpr int kParamBlocks = 8;
constexpr int kParamBlockBytes = 98;  // eight blocks of this, the last one shorter
constexpr int kSensorValues = 48;     // per sensor set: two 3x3 matrices and 3 rows of 10

// CRC-16, X.25 kind: preset 0xFFFF, reflected polynomial 0x8408, complemented.
uint16_t image_crc(const uint8_t* data, size_t count);

// The value a sensor set holds at element i (0..29 the coefficient rows,
// 30..38 and 39..47 the two matrices): rate (i + 1) / 8, acceleration
// -(i + 1) / 16, exact in binary.
double rate_value(int i);
double acce_value(int i);

// The whole configuration image and parameter image, faults applied.
Bytes config_image(const UnitDescription& d);
Bytes param_image(const UnitDescription& d);

// Answers: 10, 0, the configuration image; 11, the block, its share of the
// parameter image (empty for a block outside 0..7).
Bytes config_image_payload(const UnitDescription& d);
Bytes param_block_payload(const UnitDescription& d, int block);

}  // namespace vorn::sim
