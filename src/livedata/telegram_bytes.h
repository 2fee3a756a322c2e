// The byte-order reads and writes of the telegram formats that the
// project's ByteReader and ByteWriter (protocol/bytes.h) do not have: reals
// sent most significant byte first, and the signed 24-bit values of the STIM
// frame. Reads advance the reader's cursor and share its failure rule (past
// the end everything reads as 0).
//
// Kept true: a real read from a telegram is finite. The float32 reader
// answers 0 for a NaN or an infinity (magnitude bits above 0x7F7FFFFF); the
// float64 reader does the same for an all-ones exponent.
#pragma once

#include <bit>
#include <cstdint>

#include "protocol/bytes.h"

namespace vorn {

constexpr uint32_t kF32MagnitudeMax = 0x7F7FFFFF;  // the largest finite float32, sign aside
constexpr uint32_t kF32SignMask = 0x80000000;
constexpr uint64_t kF64ExponentMask = 0x7FF0000000000000;
constexpr int32_t kS24SignBit = 0x800000;
constexpr int32_t kS24Range = 0x1000000;

inline float be_f32(ByteReader& r) {
  const uint32_t bits = r.be32();
  if ((bits & ~kF32SignMask) > kF32MagnitudeMax) return 0.0f;
  return std::bit_cast<float>(bits);
}

inline double be_f64(ByteReader& r) {
  const uint64_t high = r.be32();
  const uint64_t bits = high << 32 | r.be32();
  if ((bits & kF64ExponentMask) == kF64ExponentMask) return 0.0;
  return std::bit_cast<double>(bits);
}

inline int16_t be_s16(ByteReader& r) { return static_cast<int16_t>(r.be16()); }
inline int16_t le_s16(ByteReader& r) { return static_cast<int16_t>(r.le16()); }

inline int32_t be_s24(ByteReader& r) {
  int32_t v = r.u8();
  v = v << 8 | r.u8();
  v = v << 8 | r.u8();
  return v & kS24SignBit ? v - kS24Range : v;
}

inline void be_s24(ByteWriter& w, int32_t v) {
  const uint32_t bits = static_cast<uint32_t>(v);
  w.u8(static_cast<uint8_t>(bits >> 16));
  w.u8(static_cast<uint8_t>(bits >> 8));
  w.u8(static_cast<uint8_t>(bits));
}

}  // namespace vorn
