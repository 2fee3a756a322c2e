// The unit's file store (command 27) as both ends see it: the encoder and
// the decoder of every request and answer, and of the file datagram of the
// program stream. The transfers and the configuration exchange send what
// the encoders build; the simulated unit reads the requests with the
// decoders and answers with the answer encoder, so the two cannot drift.
//
// Requests, payload 27, the sub-code, then:
//   5   open for writing   the name (at most kUnitNameMax characters), 0
//   26  data block         count c, c data bytes (6: the same, stepwise form)
//   7   close (save)       one byte, 0
//   8   install program    the file's length, 32 bits big-endian
//   10  wash parameters    five bytes, 0
//   19  clear writing      one byte, 0
//   15  open for reading   the name, 0
//   16  read next block    the name's first character (0 for no name)
//   17  close reading      the same
// The unit acknowledges each ("a", status, 27), except 16, which it answers
// with "c" 27, 16, the block's data and one byte more; an answer of
// kReadAnswerHead bytes or fewer ends the file.
//
// File datagram: "PQDVFILE", the unit's serial number (32 bits), the data
// length (16 bits), the sequence number (16 bits), all big-endian, the data.
// The serial number in it is the one the unit's welcome gave at discovery:
// the welcome carries 16 bits, so the field holds the serial number's low
// 16 bits (file_datagram_serial), and the unit compares it so.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/bytes.h"
#include "protocol/exchange.h"

namespace vorn {

constexpr int kUnitNameMax = 20;                        // longest name the unit writes under
constexpr int kReadNameMax = kCommandPayloadMax - 3;    // beside code, sub-code and the zero
constexpr int kWriteBlockMax = kCommandPayloadMax - 3;  // beside code, sub-code and count
constexpr int kReadBlockMax = kCommandPayloadMax - 3;   // beside code, sub-code, last byte
constexpr int kReadAnswerHead = 3;  // code, sub-code and the byte after the data
constexpr int kFileDatagramHeader = 16;
constexpr int kFileDatagramDataMax = 1097;               // the unit's datagram buffer
constexpr const char kFileDatagramMagic[] = "PQDVFILE";  // sent without its zero
constexpr uint32_t kWelcomeSerialMask = 0xFFFF;          // the welcome's 16 bits

// Requests, each a whole command frame. Names and blocks too long for their
// field are cut.
CommandFrame file_open_write(const std::string& name);
// sub is kFileDataBlockAlt or the stepwise kFileDataBlock.
CommandFrame file_data_block(uint8_t sub, const uint8_t* data, int count);
CommandFrame file_close_write();
CommandFrame file_install(uint32_t length);
CommandFrame file_wash_params();
CommandFrame file_clear_writing();
CommandFrame file_open_read(const std::string& name);
CommandFrame file_read_next(const std::string& name);
CommandFrame file_close_read(const std::string& name);

// A request as the unit reads it from a payload of n bytes (27 first).
struct FileRequest {
  int sub = -1;                   // -1: the payload ends before its sub-code
  bool well_formed = false;       // the payload holds what the sub-code's layout asks
  std::string name;               // 5, 15: up to its zero or the payload's end
  uint8_t initial = 0;            // 16, 17
  std::span<const uint8_t> data;  // 6, 26: the block, inside the payload
  uint32_t length = 0;            // 8
};
FileRequest decode_file_request(const uint8_t* payload, int n);

// The unit's answer to 16 with the next block (empty at the end of the file).
std::vector<uint8_t> file_read_answer(std::span<const uint8_t> block);
// The block a received data answer carries (a view into it); empty when
// the answer ends the file. Only its length is looked at.
std::span<const uint8_t> file_read_answer_data(const RxFrame& answer);
std::span<const uint8_t> file_read_answer_data(const RxFrame&& answer) = delete;

struct FileDatagram {
  uint32_t serial = 0;
  uint16_t sequence = 0;
  std::span<const uint8_t> data;
};
// The serial number field of a file datagram for the unit of this serial
// number: its low 16 bits, as its welcome gives them.
uint32_t file_datagram_serial(uint32_t unit_serial);
// Writes the datagram; the writer fails when it does not fit.
void write_file_datagram(ByteWriter& out, const FileDatagram& datagram);
// True when the n bytes begin with the magic and hold the whole header.
bool is_file_datagram(const uint8_t* d, int n);
// The fields of a file datagram whose declared length is the data it
// carries; nullopt for any other.
std::optional<FileDatagram> read_file_datagram(const uint8_t* d, int n);

}  // namespace vorn
