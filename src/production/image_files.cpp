// S-record and binary image readers (see image_files.h).
//
// An S-record line: 'S', the type digit, the count byte (address, data and
// checksum bytes), the address (2, 3 or 4 bytes by type), the data and the
// checksum, all as hex pairs; the checksum is the ones' complement of the
// low byte of the sum of count, address and data bytes. Types 1, 2, 3 carry
// data; 0 (header), 5 and 6 (record counts) and 7, 8, 9 (start address) are
// checked and skipped.
#include "production/image_files.h"

#include <fstream>

namespace vorn {

namespace {

constexpr int kHexBase = 16;
constexpr uint64_t kAddressSpace = uint64_t{1} << 32;

int hex_digit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Address bytes of a record type; 0 for a type that does not exist.
int address_bytes(int type) {
  switch (type) {
    case 0: case 1: case 5: case 9: return 2;
    case 2: case 6: case 8: return 3;
    case 3: case 7: return 4;
    default: return 0;
  }
}

bool is_data_type(int type) { return type >= 1 && type <= 3; }

struct Record {
  int type = 0;
  uint32_t address = 0;
  uint8_t data[kSrecordDataMax + 4] = {};
  int data_count = 0;
};

// Decodes one line (without its line end); 0 or an error code.
int decode_line(const uint8_t* line, size_t length, Record& r) {
  if (length < 4 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return kImageBadRecord;
  r.type = line[1] - '0';
  const int abytes = address_bytes(r.type);
  if (abytes == 0 || (length - 2) % 2 != 0) return kImageBadRecord;
  uint8_t bytes[256];
  const size_t nbytes = (length - 2) / 2;
  if (nbytes > sizeof bytes) return kImageBadRecord;
  for (size_t i = 0; i < nbytes; ++i) {
    const int hi = hex_digit(line[2 + 2 * i]), lo = hex_digit(line[3 + 2 * i]);
    if (hi < 0 || lo < 0) return kImageBadRecord;
    bytes[i] = static_cast<uint8_t>(hi * kHexBase + lo);
  }
  const int count = bytes[0];
  if (static_cast<size_t>(count) + 1 != nbytes || count < abytes + 1) return kImageBadRecord;
  unsigned sum = 0;
  for (size_t i = 0; i + 1 < nbytes; ++i) sum += bytes[i];
  if (static_cast<uint8_t>(~sum) != bytes[nbytes - 1]) return kImageBadChecksum;
  r.address = 0;
  for (int i = 0; i < abytes; ++i) r.address = r.address << 8 | bytes[1 + i];
  r.data_count = count - abytes - 1;
  for (int i = 0; i < r.data_count; ++i) r.data[i] = bytes[1 + abytes + i];
  return kImageOk;
}

bool inside(const TargetMemoryMap& map, uint64_t start, uint64_t length) {
  return start >= map.base && start + length <= map.end && start + length <= kAddressSpace;
}

// Appends bytes at address, extending the last chunk when they follow it.
void append(ProbeImage& image, uint32_t address, const uint8_t* data, int count) {
  if (count <= 0) return;
  if (!image.empty()) {
    ImageChunk& last = image.back();
    if (uint64_t{last.address} + last.bytes.size() == address) {
      last.bytes.insert(last.bytes.end(), data, data + count);
      return;
    }
  }
  image.push_back({address, std::vector<uint8_t>(data, data + count)});
}

const char* error_name(int code) {
  switch (code) {
    case kImageBadChecksum: return "bad checksum";
    case kImageOutsideMap: return "address outside the target's memory";
    default: return "bad record";
  }
}

}  // namespace

int parse_srecords(const uint8_t* data, size_t size, uint32_t offset, const TargetMemoryMap& map,
                   ProbeImage& image, std::string& error) {
  ProbeImage parsed;
  error.clear();
  if (size > kImageFileMax) return error = "file too big", kImageTooBig;
  size_t pos = 0;
  int line_number = 0;
  Record r;
  while (pos < size) {
    const size_t start = pos;
    size_t end = start;
    while (end < size && data[end] != '\n') ++end;
    pos = end + 1;
    ++line_number;
    size_t length = end - start;
    while (length > 0 && data[start + length - 1] == '\r') --length;
    if (length == 0) continue;
    int code = decode_line(data + start, length, r);
    const uint32_t at = r.address + offset;  // wraps at 4 GiB, as the target's address bus does
    if (code == kImageOk && is_data_type(r.type) &&
        !inside(map, at, static_cast<uint64_t>(r.data_count)))
      code = kImageOutsideMap;
    if (code != kImageOk) {
      error = "line " + std::to_string(line_number) + ": " + error_name(code);
      return code;
    }
    if (is_data_type(r.type)) append(parsed, at, r.data, r.data_count);
  }
  if (parsed.empty()) return error = "no data records", kImageEmpty;
  image = std::move(parsed);
  return kImageOk;
}

int parse_binary(const uint8_t* data, size_t size, uint32_t address, const TargetMemoryMap& map,
                 ProbeImage& image, std::string& error) {
  error.clear();
  if (size > kImageFileMax) return error = "file too big", kImageTooBig;
  if (size == 0) return error = "empty file", kImageEmpty;
  if (!inside(map, address, size)) return error = error_name(kImageOutsideMap), kImageOutsideMap;
  image.assign(1, ImageChunk{address, std::vector<uint8_t>(data, data + size)});
  return kImageOk;
}

int read_image_bytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kImageNoFile;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length < 0) return kImageNoFile;
  if (static_cast<uint64_t>(length) > kImageFileMax) return kImageTooBig;
  in.seekg(0, std::ios::beg);
  bytes.assign(static_cast<size_t>(length), '\0');
  if (length > 0 && !in.read(bytes.data(), length)) return kImageNoFile;
  return kImageOk;
}

int load_srecord_file(const std::string& path, uint32_t offset, const TargetMemoryMap& map,
                      ProbeImage& image, std::string& error) {
  std::string bytes;
  if (const int code = read_image_bytes(path, bytes)) {
    error = code == kImageTooBig ? "file too big" : "cannot read " + path;
    return code;
  }
  return parse_srecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), offset, map,
                        image, error);
}

int load_binary_file(const std::string& path, uint32_t address, const TargetMemoryMap& map,
                     ProbeImage& image, std::string& error) {
  std::string bytes;
  if (const int code = read_image_bytes(path, bytes)) {
    error = code == kImageTooBig ? "file too big" : "cannot read " + path;
    return code;
  }
  return parse_binary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), address, map,
                      image, error);
}

size_t image_size(const ProbeImage& image) {
  size_t n = 0;
  for (const ImageChunk& c : image) n += c.bytes.size();
  return n;
}

}  // namespace vorn
