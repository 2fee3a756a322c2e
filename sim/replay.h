// Replay: the simulator plays the unit's side of a link trace. Each request
// the program sends must match the trace's next recorded request (">" on the
// link channel) and is answered with what the unit sent after it ("<" on
// the link and data channels), each chunk at its recorded time after the
// request it followed. Chunks of other channels (supply, scanner, debugger)
// are not played.
//
// The matching rule: a request matches when it holds the recorded bytes,
// except for fields that carry the moment or a running count and may
// differ between runs (request_matches lists them: the seconds of the clock
// set and its checksum, the running number of file datagrams). On a
// datagram port each datagram is one request; on a serial line the bytes
// are one stream, and a request may arrive in pieces or joined to the next.
//
// A request that repeats the one matched just before (up to 8 times) is
// skipped: a poll the program sent once more than in the recording because
// an answer reached it later (a trace tells when the program took bytes,
// not when they arrived). A chunk due within a few milliseconds of now goes
// out at once. When a
// request arrives while recorded chunks before it are still waiting
// for their time, they are sent at once: the unit had sent them before the
// program asked again. The data channel's chunks go to the program's link
// socket (the program reads both sockets as one stream).
//
// Invariants: the records are played strictly in trace order; after the
// first mismatch nothing more is sent or matched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/trace_format.h"
#include "platform/clock.h"
#include "port.h"

namespace vorn::sim {

// Whether got is the recorded request, by the matching rule above.
bool request_matches(const std::vector<uint8_t>& recorded, const uint8_t* got, size_t length);

class Replay {
 public:
  Replay(TraceFile trace, SimPort& port, Clock& clock);

  // Takes what the port holds and sends what is due. False once the run
  // failed (a request that matches nothing).
  bool step();
  // Milliseconds until the next recorded chunk is due (at most limit_ms).
  int due_in_ms(int limit_ms) const;

  bool failed() const { return !failure_.empty(); }
  // Every recorded request was matched.
  bool complete() const;
  // What went wrong (empty while nothing did), or what the program never sent.
  std::string verdict() const;
  int requests_matched() const { return matched_; }

 private:
  bool played(const TraceRecord& r) const;
  bool is_request(const TraceRecord& r) const;
  void take_input();
  bool match_next();
  void send_due(bool all_before_request);
  void fail(const std::string& what, const uint8_t* got, size_t length);
  bool is_repeat(const uint8_t* got, size_t length);

  TraceFile trace_;
  SimPort& port_;
  Clock& clock_;
  size_t next_ = 0;              // next record to play
  std::vector<uint8_t> input_;   // stream bytes not yet matched
  std::vector<std::vector<uint8_t>> datagrams_;  // datagrams not yet matched
  int64_t anchor_recorded_us_ = 0;
  int64_t anchor_now_us_ = 0;
  int matched_ = 0;
  std::vector<uint8_t> last_request_;  // the last request matched
  int repeats_ = 0;                    // its repeats skipped since
  std::string failure_;
};

// Runs a replay on the port the setup names (UDP or pseudo-terminal) until
// SIGINT or SIGTERM, or until a request matches nothing; answers the exit
// code: 0 when every recorded request came and matched, 1 otherwise (the
// verdict goes to report).
int run_replay(const std::string& trace_path, const std::string& udp, const std::string& pty,
               const std::function<void(const std::string&)>& listen,
               const std::function<void(const std::string&)>& report);

}  // namespace vorn::sim
