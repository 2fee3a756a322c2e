// What the file transfer keeps between transfers: the last "other file"
// chosen (the default of the next one) and the bytes sent by the last link
// transfer (the length the program install is given). The datagram sequence
// number lives with the link (UnitLink::file_sequence).
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

constexpr const char* kDefaultOtherFile = "mruxxx.par";

struct TransferState {
  std::string other_file;  // empty until an other file was chosen
  int64_t sent_bytes = 0;
};

}  // namespace vorn
