// Byte-order reads and writes with checked bounds (see bytes.h).
#include "protocol/bytes.h"

#include <algorithm>
#include <bit>

namespace vorn {
namespace {

constexpr int kBitsPerByte = 8;

}  // namespace

// Reading past the end answers 0 and marks the reader failed without moving pos_, so every later
// read also answers 0.
uint8_t ByteReader::next() {
  if (pos_ >= size_) {
    failed_ = true;
    return 0;
  }
  return data_[pos_++];
}

// Builds the value one byte at a time: bytes 12 34 give 0x1234 in big order (first byte shifted by
// 8) and 0x3412 in little order. Bytes past the end come from next() as zeros.
uint64_t ByteReader::take(int count, Order order) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    const int shift = kBitsPerByte * (order == kBig ? count - 1 - i : i);
    value |= uint64_t{next()} << shift;
  }
  return value;
}

// Reads the eight bytes least significant first, then reinterprets that bit pattern as a double.
double ByteReader::le_f64() { return std::bit_cast<double>(take(8, kLittle)); }

// The span points into the caller's range and is not a copy. pos_ never exceeds size_, so size_ -
// pos_ cannot wrap.
std::span<const uint8_t> ByteReader::bytes(size_t count) {
  const size_t there = std::min(count, size_ - pos_);
  const std::span<const uint8_t> taken(data_ + pos_, there);
  pos_ += there;
  if (there < count) failed_ = true;
  return taken;
}

// Takes all width bytes even when a zero comes early; a field with no zero gives all of it as
// text.
std::string ByteReader::text(size_t width) {
  const std::span<const uint8_t> field = bytes(width);
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

ByteReader& ByteReader::seek(size_t offset) {
  if (failed_) return *this;  // a failed reader stays at its end
  pos_ = std::min(offset, size_);
  if (offset > size_) failed_ = true;
  return *this;
}

// In the growing mode the pointer is valid only until the next write resizes the vector. Comparing
// against capacity_ - used_ keeps used_ + count from overflowing.
uint8_t* ByteWriter::room(size_t count) {
  if (failed_) return nullptr;
  if (!fixed_) {
    grown_.resize(grown_.size() + count);
    return grown_.data() + grown_.size() - count;
  }
  if (count > capacity_ - used_) {
    failed_ = true;
    return nullptr;
  }
  uint8_t* at = buffer_ + used_;
  used_ += count;
  return at;
}

void ByteWriter::put(uint64_t v, int count, Order order) {
  uint8_t* at = room(static_cast<size_t>(count));
  if (at == nullptr) return;
  for (int i = 0; i < count; ++i) {
    const int shift = kBitsPerByte * (order == kBig ? count - 1 - i : i);
    at[i] = static_cast<uint8_t>(v >> shift);
  }
}

void ByteWriter::be_f32(float v) { be32(std::bit_cast<uint32_t>(v)); }
void ByteWriter::be_f64(double v) { put(std::bit_cast<uint64_t>(v), 8, kBig); }
void ByteWriter::le_f64(double v) { put(std::bit_cast<uint64_t>(v), 8, kLittle); }

void ByteWriter::bytes(const uint8_t* data, size_t count) {
  uint8_t* at = room(count);
  if (at != nullptr && count > 0) std::copy_n(data, count, at);
}

void ByteWriter::zeros(size_t count) {
  uint8_t* at = room(count);
  if (at != nullptr) std::fill_n(at, count, uint8_t{0});
}

// "ABC" in width 5 gives A B C 0 0; "ABCDEF" in width 5 gives ABCDE with no zero.
void ByteWriter::text(std::string_view s, size_t width) {
  uint8_t* at = room(width);
  if (at == nullptr) return;
  const size_t n = std::min(s.size(), width);
  std::copy_n(s.begin(), n, at);
  std::fill_n(at + n, width - n, uint8_t{0});
}

// Width 0 writes nothing; "ABCDEF" in width 4 gives A B C 0.
void ByteWriter::c_text(std::string_view s, size_t width) {
  if (width == 0) return;
  text(s.substr(0, width - 1), width);
}

}  // namespace vorn
