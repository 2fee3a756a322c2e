// The unit's file store as the write requests see it: a file opened for
// writing (27/5) takes data blocks (27/26 and the older 27/6) and is kept
// when it is closed (27/7); a program written as "run1.bex" is installed by
// 27/8 when the length given matches; 27/10 washes the parameter file; 27/19
// drops a file being written. The same open file takes the "PQDVFILE"
// datagrams of the program stream (serial number and running sequence number
// checked) and the text lines of sentence 27 (the IMU units' transfer).
//
// Requests and datagrams are read with the tool's own codec
// (protocol/file_store_codec.h), so both ends share one layout.
//
// The store only decides; SimUnit sends what a Reply asks for. When given a
// directory it also writes every kept file there under its unit name, so a
// person or a script outside the simulator can look at what arrived.
//
// Kept true: a file being written holds at most kWrittenFileMax bytes (more
// is refused); a datagram's declared length must match its size; a file is
// only kept after its close, so a dropped transfer leaves nothing behind; a
// name from the tool reaches the disk only as a plain name inside the
// directory (no separators, no leading dot), written whole or not at all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "description.h"
#include "protocol/file_store_codec.h"
#include "records.h"

namespace vorn::sim {

constexpr size_t kWrittenFileMax = 16u << 20;  // far above any program the unit holds
constexpr size_t kWrittenNameMax = kUnitNameMax;
constexpr const char kInstalledProgramName[] = "run1.bex";

struct FileCounters {
  int opens = 0;
  int blocks = 0;  // data blocks and datagrams stored
  int closes = 0;
  int clears = 0;  // 27/19
  int washes = 0;  // 27/10
  int installs = 0;
  int bad_datagrams = 0;  // wrong serial number, sequence or length
  int lines = 0;          // sentence 27 lines stored
};

// What the unit answers to one write request.
struct FileReply {
  bool answer = false;        // false: the unit stays silent
  uint8_t status = 0;         // the acknowledgement's status (0 done)
  bool status_first = false;  // send a status message before the acknowledgement
  int delay_ms = 0;
};

class FileStore {
 public:
  // A command 27 write request (payload p of length n, p[0] = 27).
  FileReply write_request(const uint8_t* p, int n);
  // A datagram that begins "PQDVFILE"; serial is the unit's own number, which
  // the datagram names as the unit's welcome gives it (file_datagram_serial).
  FileReply file_datagram(const uint8_t* d, int n, uint32_t serial);
  // The fields after "$PQDV,27,"; answers the sentence text to send back.
  std::string line_sentence(const std::string& fields);

  // Files kept after their close, by unit name.
  const std::map<std::string, Bytes>& files() const { return files_; }
  // The program installed by 27/8 (empty while none).
  const Bytes& installed_program() const { return installed_; }
  bool writing() const { return open_.has_value(); }
  const FileCounters& counters() const { return counters_; }

  // Kept files are also written into dir (empty: memory only).
  void keep_in(const std::string& dir) { keep_dir_ = dir; }
  // Files that could not be written into the directory.
  int disk_failures() const { return disk_failures_; }

  FileStoreFaults faults;

 private:
  struct OpenWrite {
    std::string name;
    Bytes data;
  };
  FileReply block(const uint8_t* data, int count);
  void keep_open_file();
  bool write_to_disk(const std::string& name, const Bytes& data) const;
  FileReply done(uint8_t status = 0) const { return FileReply{true, status, false, 0}; }

  std::optional<OpenWrite> open_;
  std::map<std::string, Bytes> files_;
  Bytes installed_;
  std::optional<uint16_t> last_sequence_;
  FileCounters counters_;
  int blocks_seen_ = 0;  // data blocks of the open file that arrived, stored or not
  std::string keep_dir_;
  int disk_failures_ = 0;
};

}  // namespace vorn::sim
