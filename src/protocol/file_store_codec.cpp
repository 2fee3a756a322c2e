// Layouts of the file store's requests, answers and datagrams (see
// file_store_codec.h).
#include "protocol/file_store_codec.h"

#include <algorithm>
#include <cstring>

#include "protocol/catalogue.h"

namespace vorn {
namespace {

using namespace cat;

constexpr int kWashBytes = 5;          // the wash request's bytes after its sub-code
constexpr size_t kReadAnswerData = 4;  // kind, length, code and sub-code before the data

// Every request, and the unit's read answer too, begins with the file command code 27 and then the
// sub-code.
ByteWriter request(uint8_t sub) {
  ByteWriter out;
  out.u8(kCmdFile);
  out.u8(sub);
  return out;
}

CommandFrame frame_of(const ByteWriter& out) { return command_frame_bytes(out.written()); }

// The name cut to max characters, then its zero.
CommandFrame named(uint8_t sub, const std::string& name, int max) {
  ByteWriter out = request(sub);
  // The name is cut before its zero is added. With kUnitNameMax of 20, a 25-character name sends
  // its first 20 characters and then the zero, a payload of 2 + 20 + 1 = 23 bytes.
  const size_t n = std::min(name.size(), static_cast<size_t>(max));
  out.bytes(reinterpret_cast<const uint8_t*>(name.data()), n);
  out.u8(0);
  return frame_of(out);
}

CommandFrame one_byte(uint8_t sub, uint8_t value) {
  ByteWriter out = request(sub);
  out.u8(value);
  return frame_of(out);
}

// An empty name gives 0. Requests 16 and 17 then carry 0 as their "no name" byte.
uint8_t initial_of(const std::string& name) {
  return name.empty() ? uint8_t{0} : static_cast<uint8_t>(name[0]);
}

}  // namespace

CommandFrame file_open_write(const std::string& name) {
  return named(kFileOpenWrite, name, kUnitNameMax);
}

CommandFrame file_data_block(uint8_t sub, const uint8_t* data, int count) {
  // The clamp keeps the count byte within 0..246, so the fullest block fills the 249-byte payload
  // exactly (2 + 1 + 246). A negative count sends an empty block.
  count = std::clamp(count, 0, kWriteBlockMax);
  ByteWriter out = request(sub);
  out.u8(static_cast<uint8_t>(count));
  out.bytes(data, static_cast<size_t>(count));
  return frame_of(out);
}

CommandFrame file_close_write() { return one_byte(kFileClose, 0); }

CommandFrame file_install(uint32_t length) {
  ByteWriter out = request(kFileInstallProgram);
  out.be32(length);
  return frame_of(out);
}

CommandFrame file_wash_params() {
  ByteWriter out = request(kFileCleanParams);
  out.zeros(kWashBytes);
  return frame_of(out);
}

CommandFrame file_clear_writing() { return one_byte(kFileClearWriting, 0); }

CommandFrame file_open_read(const std::string& name) {
  return named(kFileOpenRead, name, kReadNameMax);
}

CommandFrame file_read_next(const std::string& name) {
  return one_byte(kFileReadBlock, initial_of(name));
}

CommandFrame file_close_read(const std::string& name) {
  return one_byte(kFileCloseRead, initial_of(name));
}

FileRequest decode_file_request(const uint8_t* payload, int n) {
  FileRequest r;
  // A negative n reads as an empty payload, so the sub-code read fails and sub stays -1.
  ByteReader in(payload, static_cast<size_t>(std::max(n, 0)));
  in.skip(1);  // the command code
  const uint8_t sub = in.u8();
  if (!in.ok()) return r;
  r.sub = sub;
  switch (sub) {
    case kFileOpenWrite:
    case kFileOpenRead:
      r.name = in.text(in.remaining());
      r.well_formed = true;
      return r;
    case kFileDataBlockAlt:
    case kFileDataBlock:
      // The count byte says how many data bytes follow. A count beyond the bytes there are fails
      // the reader, and any bytes left after the block also make the request ill-formed.
      r.data = in.bytes(in.u8());
      r.well_formed = in.ok() && in.remaining() == 0;
      return r;
    case kFileInstallProgram:
      r.length = in.be32();
      r.well_formed = in.ok() && in.remaining() == 0;
      return r;
    case kFileReadBlock:
    case kFileCloseRead:
      // No check follows this read, so a missing initial byte still counts as well formed.
      r.initial = in.u8();
      r.well_formed = true;
      return r;
    case kFileClose:
    case kFileCleanParams:
    case kFileClearWriting:
      r.well_formed = true;  // the bytes after the sub-code mean nothing
      return r;
    // An unknown sub-code keeps its value in sub but is never well formed.
    default:
      return r;
  }
}

std::vector<uint8_t> file_read_answer(std::span<const uint8_t> block) {
  ByteWriter out = request(kFileReadBlock);
  // The block is cut to 246 bytes, and the trailing zero is the "one byte more". A 100-byte block
  // gives a payload of 103 bytes, which file_read_answer_data reads back as 103 - 3 = 100.
  out.bytes(block.first(std::min(block.size(), static_cast<size_t>(kReadBlockMax))));
  out.u8(0);
  return out.take();
}

std::span<const uint8_t> file_read_answer_data(const RxFrame& answer) {
  const int n = answer[1];
  // answer[1] is the frame's length byte. Three bytes or fewer carry no data and end the file.
  if (n <= kReadAnswerHead) return {};
  ByteReader in(answer.data(), answer.size());
  in.skip(kReadAnswerData);
  return in.bytes(static_cast<size_t>(n - kReadAnswerHead));
}

uint32_t file_datagram_serial(uint32_t unit_serial) { return unit_serial & kWelcomeSerialMask; }

void write_file_datagram(ByteWriter& out, const FileDatagram& datagram) {
  // The 8 magic bytes plus 4, 2 and 2 header bytes make the 16 of kFileDatagramHeader.
  out.text(kFileDatagramMagic, std::strlen(kFileDatagramMagic));
  out.be32(datagram.serial);
  out.be16(static_cast<uint16_t>(datagram.data.size()));
  out.be16(datagram.sequence);
  out.bytes(datagram.data);
}

bool is_file_datagram(const uint8_t* d, int n) {
  return n >= kFileDatagramHeader &&
         std::memcmp(d, kFileDatagramMagic, std::strlen(kFileDatagramMagic)) == 0;
}

std::optional<FileDatagram> read_file_datagram(const uint8_t* d, int n) {
  if (!is_file_datagram(d, n)) return std::nullopt;
  ByteReader in(d, static_cast<size_t>(n));
  in.skip(std::strlen(kFileDatagramMagic));
  FileDatagram datagram;
  datagram.serial = in.be32();
  const uint16_t length = in.be16();
  datagram.sequence = in.be16();
  // The declared length must match the bytes left exactly; a datagram with any extra or any
  // missing bytes is rejected.
  if (length != in.remaining()) return std::nullopt;
  // The data is a view into d, so d must outlive the returned datagram.
  datagram.data = in.bytes(length);
  return datagram;
}

}  // namespace vorn
