// The calibration parameter record of a binary-configuration unit and the
// text file it is written as (magic "P130404"), the decoders of the unit's
// two binary images (configuration and calibration parameters) with their
// CRC-16 check, and the file kind of a name by its extension.
//
// The images are little-endian; every field is assembled byte by byte, so
// decoding is the same on any host. Kept true: a decoder reads only within
// the bytes it was given and fills nothing from an image that fails a check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/unit_config.h"

namespace vorn {

// One sensor set: elements 0..29 three rows of ten coefficients (one row per
// axis), 30..38 the first 3x3 matrix, 39..47 the second, row by row.
constexpr int kSensorParamCount = 49;
constexpr int kCoefficientsPerAxis = 10;
constexpr int kFirstMatrix = 30;
constexpr int kSecondMatrix = 39;
using SensorParams = std::array<double, kSensorParamCount>;

struct ParamRecord {
  int32_t version = 0;      // the image's format word
  int32_t unit_id = 0;      // the unit's serial number
  std::string source;       // written into the header lines; empty from a unit
  uint32_t image_word = 0;  // the image's second 32-bit field, kept, not written
  SensorParams rate{};
  SensorParams acce{};
};

// Sizes of the two images and where their fields lie.
constexpr size_t kConfigImageSize = 25;  // marker .. check value
constexpr size_t kParamImageSize = 781;
constexpr uint8_t kImageMarker = 0xDB;

// Results of the image decoders.
constexpr int kImageOk = 0;
constexpr int kImageBad = -2;
constexpr int kImageOtherUnit = -4;

// CRC-16 of the X.25 kind: preset 0xFFFF, reflected polynomial 0x8408, final
// complement; 0 for an empty range. "123456789" gives 0x906E.
uint16_t crc16_image(const uint8_t* data, size_t count);

// Fills latitude, size_comp and decone from a configuration image of at least
// kConfigImageSize bytes; -2 (nothing filled) on a short image, a wrong
// marker or check value.
int config_parse_image(UnitConfig& config, const uint8_t* image, size_t size);
// Fills the record from a parameter image: -2 for a short image, a wrong
// marker or check value, -4 when it belongs to another unit than serial.
int params_parse_image(ParamRecord& record, const uint8_t* image, size_t size, int32_t serial);

// The parameter file's text, with "\n" line ends (the writer turns them into
// CR LF; the one header line that carries its own CR keeps it).
std::string params_file_text(const ParamRecord& record);

// Kinds of file_kind_of_name.
constexpr int kFileKindOther = 0;
constexpr int kFileKindPar = 1;
constexpr int kFileKindCfu = 2;
constexpr int kFileKindExe = 3;
constexpr int kFileKindSys = 4;
// The kind of a file by the word between the first and second "." of its own
// name (the directory is not looked at), on three characters. The name is
// cut at that first "."; the directory stays.
int file_kind_of_name(std::string& path);

}  // namespace vorn
