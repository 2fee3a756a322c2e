// ByteReader and ByteWriter: both byte orders against hand-laid bytes, the
// reader's bounds and its sticky failure, the writer's fixed buffer and its
// text fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/bytes.h"

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kSample = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

TEST(ByteReader, ReadsBothByteOrders) {
  struct Case {
    const char* what;
    uint64_t (*read)(ByteReader&);
    uint64_t expected;
  };
  const Case cases[] = {
      {"u8", [](ByteReader& r) -> uint64_t { return r.u8(); }, 0x12},
      {"be16", [](ByteReader& r) -> uint64_t { return r.be16(); }, 0x1234},
      {"le16", [](ByteReader& r) -> uint64_t { return r.le16(); }, 0x3412},
      {"be32", [](ByteReader& r) -> uint64_t { return r.be32(); }, 0x12345678},
      {"le32", [](ByteReader& r) -> uint64_t { return r.le32(); }, 0x78563412},
  };
  for (const Case& c : cases) {
    ByteReader in(kSample.data(), kSample.size());
    EXPECT_EQ(c.read(in), c.expected) << c.what;
    EXPECT_TRUE(in.ok()) << c.what;
  }
  ByteReader in(kSample.data(), kSample.size());
  EXPECT_EQ(in.be16(), 0x1234);  // reads follow one another
  EXPECT_EQ(in.le32(), 0xBC9A7856u);
  EXPECT_EQ(in.remaining(), 2u);
}

TEST(ByteWriter, WritesBothByteOrdersAndFloats) {
  ByteWriter out;
  out.u8(0x12);
  out.be16(0x3456);
  out.le16(0x3456);
  out.be32(0x01020304);
  out.le32(0x01020304);
  out.be_f32(1.5f);   // 0x3FC00000
  out.be_f64(-2.0);   // 0xC000000000000000
  out.le_f64(0.375);  // 0x3FD8000000000000
  const Bytes expected = {0x12, 0x34, 0x56, 0x56, 0x34, 0x01, 0x02, 0x03, 0x04, 0x04, 0x03,
                          0x02, 0x01, 0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x3F};
  EXPECT_EQ(out.written(), expected);
  EXPECT_TRUE(out.ok());
}

TEST(ByteReader, ReadsBackWhatTheWriterWrote) {
  ByteWriter out;
  out.le16(0xBEEF);
  out.be32(0xCAFEF00D);
  out.le_f64(-1234.5625);
  out.text("unit", 6);
  const Bytes bytes = out.take();
  ByteReader in(bytes.data(), bytes.size());
  EXPECT_EQ(in.le16(), 0xBEEF);
  EXPECT_EQ(in.be32(), 0xCAFEF00Du);
  EXPECT_EQ(in.le_f64(), -1234.5625);
  EXPECT_EQ(in.text(6), "unit");
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.remaining(), 0u);
}

// A read past the end takes the bytes there are, zeros for the rest, and
// fails the reader for good: every later read answers 0, also after moving
// back to bytes that are there.
TEST(ByteReader, ReadPastTheEndFailsForGood) {
  const Bytes three = {0x01, 0x02, 0x03};
  ByteReader in(three.data(), three.size());
  EXPECT_EQ(in.be16(), 0x0102);
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.be16(), 0x0300);  // one byte there, one missing
  EXPECT_FALSE(in.ok());
  EXPECT_EQ(in.u8(), 0);
  EXPECT_EQ(in.seek(0).u8(), 0);
  EXPECT_EQ(in.le32(), 0u);
  EXPECT_TRUE(in.bytes(1).empty());
  EXPECT_EQ(in.text(2), "");
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_FALSE(in.ok());
}

TEST(ByteReader, BoundsOfSeekBytesAndTexts) {
  const Bytes data = {'a', 'b', 0, 'z', 'c', 'd', 'e'};
  {
    ByteReader in(data.data(), data.size());
    EXPECT_EQ(in.text(4), "ab");   // the field is passed whole, its text ends at the zero
    EXPECT_EQ(in.text(3), "cde");  // a field without a zero is all text
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.seek(7).remaining(), 0u);  // the end itself is no failure
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.seek(1).u8(), 'b');  // moving back while ok
  }
  {
    ByteReader in(data.data(), data.size());
    in.seek(8);
    EXPECT_FALSE(in.ok());
  }
  {
    ByteReader in(data.data(), data.size());
    in.skip(5);
    const auto tail = in.bytes(4);  // two there
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0], 'd');
    EXPECT_FALSE(in.ok());
  }
  {
    ByteReader in(nullptr, 5);  // no data is an empty range
    EXPECT_EQ(in.u8(), 0);
    EXPECT_FALSE(in.ok());
  }
}

TEST(ByteWriter, FixedBufferTakesOnlyWholeWrites) {
  uint8_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), uint8_t{0xEE});
  ByteWriter out(buffer, 5);
  out.be32(0x01020304);
  EXPECT_TRUE(out.ok());
  out.be16(0x0506);  // one byte of room: nothing written
  EXPECT_FALSE(out.ok());
  out.u8(0x07);  // would fit, but the writer has failed
  EXPECT_EQ(out.size(), 4u);
  const Bytes expected = {0x01, 0x02, 0x03, 0x04, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(Bytes(std::begin(buffer), std::end(buffer)), expected);

  ByteWriter exact(buffer, 2);
  exact.be16(0xABCD);
  EXPECT_TRUE(exact.ok());
  EXPECT_EQ(exact.size(), 2u);
}

TEST(ByteWriter, TextFieldsAndZeros) {
  struct Case {
    const char* text;
    size_t width;
    bool terminated;
    Bytes expected;
  };
  const Case cases[] = {
      {"abc", 5, false, {'a', 'b', 'c', 0, 0}},
      {"abcdef", 4, false, {'a', 'b', 'c', 'd'}},
      {"abcd", 4, true, {'a', 'b', 'c', 0}},
      {"ab", 4, true, {'a', 'b', 0, 0}},
      {"", 2, true, {0, 0}},
      {"abc", 0, true, {}},
      {"abc", 0, false, {}},
  };
  for (const Case& c : cases) {
    ByteWriter out;
    if (c.terminated)
      out.c_text(c.text, c.width);
    else
      out.text(c.text, c.width);
    EXPECT_EQ(out.written(), c.expected) << c.text << " in " << c.width;
  }
  ByteWriter out;
  out.u8(1);
  out.zeros(3);
  out.bytes(Bytes{7, 8});
  EXPECT_EQ(out.written(), (Bytes{1, 0, 0, 0, 7, 8}));
}

}  // namespace
}  // namespace vorn
