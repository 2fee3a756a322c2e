// The program images the bring-up writes into a new board: Motorola
// S-record files (the initialisation program, the monitor) and plain binary
// files (the unit program, the configuration), read into chunks of bytes for
// consecutive target addresses.
//
// Kept true: nothing is answered as an image unless every record of the file
// was well formed, its checksum right and every byte's address (with the
// load offset, wrapped at 4 GiB) inside the target's memory map; so a damaged file never
// reaches the target, not even in part. Sizes are bounded before anything is
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/debug_probe.h"

namespace vorn {

// The board's memory as the bring-up sees it: its RAM from 0 up to 128 MiB
// (the address bus test drives address lines up to bit 26, so the board
// decodes at least 27 of them, and the mailbox, the initialisation program
// and the images all lie below 8 MiB).
struct TargetMemoryMap {
  uint32_t base = 0;
  uint32_t end = 0x08000000;  // one past the last byte
};

// The largest image file taken: the monitor and the initialisation program
// are some tens of kilobytes, the unit program about a megabyte.
constexpr size_t kImageFileMax = 8u << 20;
// Bytes of one S-record's data at most (its count byte is at most 255).
constexpr int kSrecordDataMax = 252;

// Result codes of the image readers.
constexpr int kImageOk = 0;
constexpr int kImageNoFile = -1;
constexpr int kImageTooBig = -2;
constexpr int kImageBadRecord = -3;
constexpr int kImageBadChecksum = -4;
constexpr int kImageOutsideMap = -5;
constexpr int kImageEmpty = -6;

// Parses S-record text; every data byte goes to its address + offset,
// taken modulo 2^32: the monitor is linked at the top of the address space
// (0xFFF00000) and loaded 0x700000 higher, which lands it in the file
// buffer at 0x600000, where the burn command reads it. The error text names
// the line and what is wrong with it.
int parse_srecords(const uint8_t* data, size_t size, uint32_t offset, const TargetMemoryMap& map,
                   ProbeImage& image, std::string& error);
// Takes a binary file's bytes as one chunk at address.
int parse_binary(const uint8_t* data, size_t size, uint32_t address, const TargetMemoryMap& map,
                 ProbeImage& image, std::string& error);
// Reads a file (at most kImageFileMax bytes) into bytes; kImageOk or an error code.
int read_image_bytes(const std::string& path, std::string& bytes);
// The two readers on a file.
int load_srecord_file(const std::string& path, uint32_t offset, const TargetMemoryMap& map,
                      ProbeImage& image, std::string& error);
int load_binary_file(const std::string& path, uint32_t address, const TargetMemoryMap& map,
                     ProbeImage& image, std::string& error);
// Bytes in an image.
size_t image_size(const ProbeImage& image);

}  // namespace vorn
