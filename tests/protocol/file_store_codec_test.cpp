// The file store codec both ways: every request the tool builds, byte for
// byte on the wire and as the simulated unit decodes it; the unit's read
// answer and the file datagram as the other side reads them back; and the
// malformed requests the unit must tell apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/catalogue.h"
#include "protocol/file_store_codec.h"

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace cat;

// Exercises the file store codec in both directions. The tool's file_* builders make command
// frames; payload_of takes the bytes after the kind and length bytes, and decode_file_request
// reads them back as the simulated unit would. Malformed payloads are checked only for their
// sub-code and well_formed flag. Read answers built by file_read_answer are wrapped by received()
// as the tool gets them, and file_read_answer_data recovers the block. Datagrams go through a
// ByteWriter and come back through read_file_datagram.
Bytes payload_of(const CommandFrame& f) { return Bytes(f.bytes + 2, f.bytes + 2 + f.bytes[1]); }
Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Takes the left side by value, so neither operand is changed and the joined copy is returned.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Holds a zero byte, 0xFF and a line end, so an exact round trip shows the block is carried by its
// count and not ended by any of these bytes.
const Bytes kBlock = {0x00, 0x01, 0xFF, '\r', '\n'};

// Fields left out of a case keep their empty or zero defaults, so each case lists only what the
// decoded request must carry besides its sub-code.
TEST(FileStoreCodec, RequestsRoundTripFromToolToUnit) {
  struct Case {
    const char* what;
    CommandFrame frame;  // as the tool sends it
    Bytes wire;          // its payload
    int sub;
    std::string name = "";
    uint8_t initial = 0;
    Bytes data = {};
    uint32_t length = 0;
  };
  const std::string long_name = "abcdefghijklmnopqrstuvwxyz";
  // Read and close-read requests carry only the first letter of the name ('m' from "mru.cfu"), or
  // 0 for an empty name. A name longer than kUnitNameMax is cut to that length and then
  // zero-ended.
  const Case cases[] = {
      {"open write", file_open_write("run1.bex"),
       Bytes{kCmdFile, kFileOpenWrite} + text_bytes("run1.bex") + Bytes{0}, kFileOpenWrite,
       "run1.bex"},
      {"open write, long name cut", file_open_write(long_name),
       Bytes{kCmdFile, kFileOpenWrite} + text_bytes(long_name.substr(0, kUnitNameMax)) + Bytes{0},
       kFileOpenWrite, long_name.substr(0, kUnitNameMax)},
      {"block", file_data_block(kFileDataBlockAlt, kBlock.data(), 5),
       Bytes{kCmdFile, kFileDataBlockAlt, 5} + kBlock, kFileDataBlockAlt, "", 0, kBlock},
      {"stepwise block, empty", file_data_block(kFileDataBlock, nullptr, 0),
       Bytes{kCmdFile, kFileDataBlock, 0}, kFileDataBlock},
      {"close", file_close_write(), Bytes{kCmdFile, kFileClose, 0}, kFileClose},
      {"install",
       file_install(0x01020304u),
       Bytes{kCmdFile, kFileInstallProgram, 1, 2, 3, 4},
       kFileInstallProgram,
       "",
       0,
       {},
       0x01020304u},
      {"wash", file_wash_params(), Bytes{kCmdFile, kFileCleanParams, 0, 0, 0, 0, 0},
       kFileCleanParams},
      {"clear", file_clear_writing(), Bytes{kCmdFile, kFileClearWriting, 0}, kFileClearWriting},
      {"open read", file_open_read("mru.cfu"),
       Bytes{kCmdFile, kFileOpenRead} + text_bytes("mru.cfu") + Bytes{0}, kFileOpenRead, "mru.cfu"},
      {"read next", file_read_next("mru.cfu"), Bytes{kCmdFile, kFileReadBlock, 'm'}, kFileReadBlock,
       "", 'm'},
      {"read next, no name", file_read_next(""), Bytes{kCmdFile, kFileReadBlock, 0},
       kFileReadBlock},
      {"close read", file_close_read("tmp.sys"), Bytes{kCmdFile, kFileCloseRead, 't'},
       kFileCloseRead, "", 't'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every builder must produce a frame of the command kind, whatever its sub-code.
    EXPECT_EQ(c.frame.bytes[0], kKindCommand);
    const Bytes wire = payload_of(c.frame);
    EXPECT_EQ(wire, c.wire);
    // Decoding the very payload the builder made checks the tool's encoding and the unit's
    // decoding against each other in one step.
    const FileRequest r = decode_file_request(wire.data(), static_cast<int>(wire.size()));
    EXPECT_EQ(r.sub, c.sub);
    EXPECT_TRUE(r.well_formed);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.initial, c.initial);
    EXPECT_EQ(Bytes(r.data.begin(), r.data.end()), c.data);
    EXPECT_EQ(r.length, c.length);
  }
}

// Ten bytes more than kWriteBlockMax are offered; the frame's length byte must stop at
// kCommandPayloadMax and the decoded block at kWriteBlockMax, so the extra bytes are dropped
// rather than overrunning the frame.
TEST(FileStoreCodec, LargestBlockFillsTheFrameAndNoMore) {
  const Bytes big(kWriteBlockMax + 10, 0x5A);
  const CommandFrame f =
      file_data_block(kFileDataBlockAlt, big.data(), static_cast<int>(big.size()));
  EXPECT_EQ(f.bytes[1], kCommandPayloadMax);
  const Bytes wire = payload_of(f);
  const FileRequest r = decode_file_request(wire.data(), static_cast<int>(wire.size()));
  EXPECT_TRUE(r.well_formed);
  EXPECT_EQ(r.data.size(), static_cast<size_t>(kWriteBlockMax));
}

// A sub-code is still reported when the rest is malformed; -1 means the payload ended before one.
// An open without its terminating zero, or a close without its byte, still counts as well formed.
TEST(FileStoreCodec, UnitTellsMalformedRequestsApart) {
  struct Case {
    const char* what;
    Bytes payload;
    int sub;
    bool well_formed;
  };
  const Case cases[] = {
      {"no sub-code", {kCmdFile}, -1, false},
      {"unknown sub-code", {kCmdFile, 99, 0}, 99, false},
      {"block without count", {kCmdFile, kFileDataBlockAlt}, kFileDataBlockAlt, false},
      {"block shorter than its count",
       {kCmdFile, kFileDataBlockAlt, 3, 1, 2},
       kFileDataBlockAlt,
       false},
      {"block longer than its count", {kCmdFile, kFileDataBlock, 1, 1, 2}, kFileDataBlock, false},
      {"install, length cut", {kCmdFile, kFileInstallProgram, 0, 0, 1}, kFileInstallProgram, false},
      {"install, a byte too many",
       {kCmdFile, kFileInstallProgram, 0, 0, 0, 1, 0},
       kFileInstallProgram,
       false},
      {"open without its zero", {kCmdFile, kFileOpenWrite, 'a', 'b'}, kFileOpenWrite, true},
      {"close without its byte", {kCmdFile, kFileClose}, kFileClose, true},
  };
  for (const Case& c : cases) {
    const FileRequest r = decode_file_request(c.payload.data(), static_cast<int>(c.payload.size()));
    EXPECT_EQ(r.sub, c.sub) << c.what;
    EXPECT_EQ(r.well_formed, c.well_formed) << c.what;
  }
  // The name ends at the first zero; the 'x' after it is ignored, giving "ab".
  const Bytes open = {kCmdFile, kFileOpenRead, 'a', 'b', 0, 'x'};
  EXPECT_EQ(decode_file_request(open.data(), static_cast<int>(open.size())).name, "ab");
}

// The unit's read answer, framed as the tool receives it.
RxFrame received(const Bytes& payload) {
  // The frame is zero-filled first, so every byte past the payload reads as 0, as it would in a
  // fresh receive buffer.
  RxFrame f{};
  f[0] = kKindData;
  f[1] = static_cast<uint8_t>(payload.size());
  std::copy(payload.begin(), payload.end(), f.begin() + 2);
  return f;
}

TEST(FileStoreCodec, ReadAnswersRoundTripFromUnitToTool) {
  const Bytes full(kReadBlockMax, 0xA5);
  // One case each for a block with awkward bytes, a single byte and a block of exactly
  // kReadBlockMax.
  for (const Bytes& block : {kBlock, Bytes{0x42}, full}) {
    const Bytes payload = file_read_answer(block);
    // A read answer is the file code, the read-block sub-code, the data and one trailing zero.
    EXPECT_EQ(payload, (Bytes{kCmdFile, kFileReadBlock} + block + Bytes{0}));
    const RxFrame answer = received(payload);
    const std::span<const uint8_t> data = file_read_answer_data(answer);
    EXPECT_EQ(Bytes(data.begin(), data.end()), block);
  }
  // An empty block yields just a zero after the sub-code, and an answer holding only the file code
  // also yields no data.
  const Bytes end = file_read_answer({});
  EXPECT_EQ(end, (Bytes{kCmdFile, kFileReadBlock, 0}));
  const RxFrame last = received(end);
  EXPECT_TRUE(file_read_answer_data(last).empty());
  const RxFrame short_answer = received({kCmdFile});
  EXPECT_TRUE(file_read_answer_data(short_answer).empty());
}

TEST(FileStoreCodec, DatagramRoundTripsAndChecksItsLength) {
  uint8_t buffer[kFileDatagramHeader + kFileDatagramDataMax];
  ByteWriter out(buffer, sizeof buffer);
  write_file_datagram(out, {0x00BC614Eu, 0xFFFF, kBlock});
  ASSERT_TRUE(out.ok());
  const Bytes wire(buffer, buffer + out.size());
  // After the "PQDVFILE" tag come the serial in four bytes, high byte first, then the length (5)
  // and the sequence, two bytes each.
  const Bytes head = {0x00, 0xBC, 0x61, 0x4E, 0, 5, 0xFF, 0xFF};  // serial, length, sequence
  EXPECT_EQ(wire, text_bytes("PQDVFILE") + head + kBlock);

  ASSERT_TRUE(is_file_datagram(wire.data(), static_cast<int>(wire.size())));
  const auto back = read_file_datagram(wire.data(), static_cast<int>(wire.size()));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->serial, 0x00BC614Eu);
  EXPECT_EQ(back->sequence, 0xFFFF);
  EXPECT_EQ(Bytes(back->data.begin(), back->data.end()), kBlock);

  // Dropping the last byte leaves a length field of 5 with only 4 data bytes, which must be
  // refused.
  const Bytes cut(wire.begin(), wire.end() - 1);  // declares 5 bytes, carries 4
  EXPECT_FALSE(read_file_datagram(cut.data(), static_cast<int>(cut.size())).has_value());
  Bytes other = wire;
  other[0] = 'X';
  EXPECT_FALSE(is_file_datagram(other.data(), static_cast<int>(other.size())));
  // A buffer one byte shorter than the header is not taken as a datagram, even with the right tag.
  EXPECT_FALSE(is_file_datagram(wire.data(), kFileDatagramHeader - 1));

  // The serial number field holds what the welcome gives: the low 16 bits.
  EXPECT_EQ(file_datagram_serial(70000), 4464u);
  // Only the low 16 bits are kept: 70000 − 65536 = 4464, while 24517 already fits and passes
  // unchanged.
  EXPECT_EQ(file_datagram_serial(24517), 24517u);

  // The buffer holds exactly one header and kFileDatagramDataMax data bytes, so one byte more must
  // leave the writer not ok.
  const Bytes too_big(kFileDatagramDataMax + 1, 0);
  ByteWriter bounded(buffer, sizeof buffer);
  write_file_datagram(bounded, {1, 1, too_big});
  EXPECT_FALSE(bounded.ok());
}

}  // namespace
}  // namespace vorn
