// Pieces the transfers share: a request that takes its own acknowledgement
// from among whatever else the unit sends, the progress bar over the dash
// line, the receiver's poll limit put back after a transfer, and the
// unit-side name of a local file. The command-27 frames themselves come from
// protocol/file_store_codec.h.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/answer_wait.h"
#include "protocol/exchange.h"
#include "protocol/file_store_codec.h"
#include "protocol/receiver.h"

namespace vorn {

struct UnitSession;

constexpr int kProgressMarks = 50;  // marks over the 51-dash line
constexpr const char* kProgramUnitName = "run1.bex";
// Said when a transfer failed after its close went out: the unit may have
// replaced its file with the part that arrived.
constexpr const char* kMayBeIncomplete = "\n - file in MRU may be incomplete";

// Sends a file frame (exchange_frame's waits) and takes the acknowledgement
// of its code; everything else that comes meanwhile (status messages,
// answers to earlier requests) goes to the exchange's sink. 0 acknowledged,
// -3 refused, -1 none came in time.
int file_request(UnitSession& session, CommandFrame& frame, int wait_s);

// Polls of the link before the first pause of a block's wait: an answer over
// UDP loopback comes within some tens of microseconds, sooner than a pause
// that ends on input wakes up; slower answers end the pause when they come.
// Counted, not timed, so a virtual clock cannot stall it.
constexpr int kQuickPolls = 200;
constexpr int kMsPerSecond = 1000;

// Waits until the link has a byte or ms have passed; true when one came.
bool await_first_byte(UnitSession& session, int ms);

// Sends a file frame and takes its acknowledgement with a quick first-byte
// wait (no 10 ms rounds); the acknowledgement may begin until wait_s seconds
// after the send. Results as file_request.
int file_request_quick(UnitSession& session, CommandFrame& frame, int wait_s);

// The size line, the dash line and the marks that run over it.
class Progress {
 public:
  Progress(UnitSession& session, int64_t size);
  void advance(int64_t sent);
  void finish();

 private:
  UnitSession& session_;
  int64_t size_;
  int marks_ = 0;
};

// The part of a path after its last "/" or "\".
std::string base_name(const std::string& path);
// Size of a readable file, or -1.
int64_t file_size(const std::string& path);

}  // namespace vorn
