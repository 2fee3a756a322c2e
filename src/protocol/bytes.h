// Reading and writing the numbers, bytes and texts inside the unit's
// messages and images, most significant byte first ("be") or least
// significant byte first ("le"). The message and image layouts of the tool
// and the simulator read and write through these two classes (the frame
// receiver, which takes one byte at a time, apart).
//
// ByteReader walks forward through a byte range it does not own. A read
// that runs past the end takes the bytes there are and zeros for the rest
// and marks the reader failed; from then on every read answers 0 (bytes and
// texts empty) and ok() is false. A decoder therefore reads its whole layout
// and checks ok() once; and as long as its reads move forward, every byte
// beyond the end reads as 0.
//
// ByteWriter appends to its own growing vector, or fills a fixed buffer
// given to it: a write that does not fit that buffer whole writes nothing
// and marks the writer failed, and every later write is dropped too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  uint8_t u8() { return static_cast<uint8_t>(take(1, kBig)); }
  uint16_t be16() { return static_cast<uint16_t>(take(2, kBig)); }
  uint32_t be32() { return static_cast<uint32_t>(take(4, kBig)); }
  uint16_t le16() { return static_cast<uint16_t>(take(2, kLittle)); }
  uint32_t le32() { return static_cast<uint32_t>(take(4, kLittle)); }
  double le_f64();
  // The next count bytes; fewer (and the reader failed) when the range ends.
  std::span<const uint8_t> bytes(size_t count);
  // A text field of width bytes: the characters before its first zero.
  std::string text(size_t width);
  void skip(size_t count) { bytes(count); }
  // Moves to offset from the start; past the end the reader fails. Only a
  // reader that is still ok reads again after moving back.
  ByteReader& seek(size_t offset);

  bool ok() const { return !failed_; }
  size_t remaining() const { return size_ - pos_; }

 private:
  enum Order { kBig, kLittle };
  uint64_t take(int count, Order order);
  uint8_t next();

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;  // at size_ from the first failure on
  bool failed_ = false;
};

class ByteWriter {
 public:
  ByteWriter() = default;
  ByteWriter(uint8_t* buffer, size_t capacity)
      : buffer_(buffer), capacity_(buffer ? capacity : 0), fixed_(true) {}

  void u8(uint8_t v) { put(v, 1, kBig); }
  void be16(uint16_t v) { put(v, 2, kBig); }
  void be32(uint32_t v) { put(v, 4, kBig); }
  void le16(uint16_t v) { put(v, 2, kLittle); }
  void le32(uint32_t v) { put(v, 4, kLittle); }
  void be_f32(float v);
  void be_f64(double v);
  void le_f64(double v);
  void bytes(const uint8_t* data, size_t count);
  void bytes(std::span<const uint8_t> data) { bytes(data.data(), data.size()); }
  void zeros(size_t count);
  // The text cut to width bytes, then zeros up to width.
  void text(std::string_view s, size_t width);
  // The same, cut to width - 1 so that a zero always ends it.
  void c_text(std::string_view s, size_t width);

  bool ok() const { return !failed_; }
  size_t size() const { return fixed_ ? used_ : grown_.size(); }
  // What was written into the growing vector.
  const std::vector<uint8_t>& written() const { return grown_; }
  std::vector<uint8_t> take() { return std::move(grown_); }

 private:
  enum Order { kBig, kLittle };
  void put(uint64_t v, int count, Order order);
  // Room for count more bytes: where they go, or null (the writer failed).
  uint8_t* room(size_t count);

  std::vector<uint8_t> grown_;
  uint8_t* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
  bool fixed_ = false;
  bool failed_ = false;
};

}  // namespace vorn
