// Builds S-record lines and files for the image tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vorn::testing {

// One record: type 1, 2 or 3 (data), 0, 5, 7, 8, 9; a right checksum
// unless spoil is set.
inline std::string srec(int type, uint32_t address, const std::vector<uint8_t>& data,
                        bool spoil = false) {
  const int abytes = type == 0 || type == 1 || type == 5 || type == 9 ? 2 : type == 3 || type == 7 ? 4 : 3;
  std::vector<uint8_t> bytes;
  bytes.push_back(static_cast<uint8_t>(abytes + data.size() + 1));
  for (int i = abytes - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<uint8_t>(~sum + (spoil ? 1 : 0)));
  std::string line = "S" + std::to_string(type);
  char hex[3];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  return line + "\r\n";
}

// An S3 file holding bytes from address on, 32 bytes a record.
inline std::string srec_file(uint32_t address, const std::vector<uint8_t>& bytes) {
  std::string text = srec(0, 0, {'h', 'd', 'r'});
  for (size_t at = 0; at < bytes.size(); at += 32) {
    const size_t n = std::min<size_t>(32, bytes.size() - at);
    text += srec(3, address + static_cast<uint32_t>(at),
                 std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n));
  }
  return text + srec(7, address, {});
}

inline std::vector<uint8_t> pattern_bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

}  // namespace vorn::testing
