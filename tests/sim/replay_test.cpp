// Replay of a link trace on an in-memory line (a byte stream, as a serial
// line is) on a virtual clock: requests are matched in order and answered
// at their recorded delay, the fields that carry the moment may differ, a
// differing request names the trace line it should have matched, and a
// request never sent is reported.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "link/memory_link.h"
#include "link/trace_format.h"
#include "sim/port.h"
#include "sim/replay.h"

namespace vorn::sim {
namespace {

using Bytes = std::vector<uint8_t>;

TraceFile trace_of(const std::vector<std::string>& chunk_lines) {
  std::string text = trace_header_line(TraceHeader{}) + "\n";
  for (const std::string& line : chunk_lines) text += line + "\n";
  std::istringstream in(text);
  TraceFile trace;
  std::string error;
  EXPECT_TRUE(read_trace(in, trace, error)) << error;
  return trace;
}

Bytes drain(MemoryEnd& end) {
  Bytes got;
  for (int b; (b = end.read_byte()) >= 0;) got.push_back(static_cast<uint8_t>(b));
  return got;
}

struct ReplayRig {
  explicit ReplayRig(const std::vector<std::string>& lines)
      : port(pipe.unit()), replay(trace_of(lines), port, clock) {}
  void send(const Bytes& b) { pipe.tool().write(b.data(), static_cast<int>(b.size())); }
  MemoryPipe pipe;
  MemoryPort port;
  VirtualClock clock;
  Replay replay;
};

TEST(Replay, AnswersEachRequestAtItsRecordedDelay) {
  ReplayRig rig({"1000000 link > 43 02 09 00 09",
                 "1008000 link < 63 06 09 00 00 00 00 01 01",
                 "1500000 scanner < 41 42",  // other channels are not played
                 "1900000 data < 24 50",
                 "2000000 link > 43 01 08 08"});
  EXPECT_TRUE(rig.replay.step());
  EXPECT_TRUE(drain(rig.pipe.tool()).empty());
  rig.send({0x43, 0x02});  // a request may come in pieces on a line
  EXPECT_TRUE(rig.replay.step());
  rig.send({0x09, 0x00, 0x09});
  EXPECT_TRUE(rig.replay.step());
  EXPECT_EQ(rig.replay.requests_matched(), 1);
  EXPECT_TRUE(drain(rig.pipe.tool()).empty());  // due 8 ms after the request
  EXPECT_EQ(rig.replay.due_in_ms(50), 3);          // sent from 5 ms before its time
  rig.clock.advance_ms(3);
  EXPECT_TRUE(rig.replay.step());
  EXPECT_EQ(drain(rig.pipe.tool()), (Bytes{0x63, 6, 9, 0, 0, 0, 0, 1, 1}));
  // The next request comes before the data chunk's time: the chunk goes first.
  rig.send({0x43, 0x01, 0x08, 0x08});
  EXPECT_TRUE(rig.replay.step());
  EXPECT_EQ(drain(rig.pipe.tool()), (Bytes{0x24, 0x50}));
  EXPECT_TRUE(rig.replay.complete());
  EXPECT_EQ(rig.replay.verdict(), "");
}

TEST(Replay, ADifferingRequestNamesItsTraceLine) {
  ReplayRig rig({"10 link > 43 02 09 00 09", "20 link < 61 02 00 09", "30 link > 43 02 09 01 0a"});
  rig.send({0x43, 0x02, 0x09, 0x00, 0x09});
  EXPECT_TRUE(rig.replay.step());
  rig.send({0x43, 0x02, 0x09, 0x02, 0x0b});
  EXPECT_FALSE(rig.replay.step());
  EXPECT_TRUE(rig.replay.failed());
  EXPECT_EQ(rig.replay.verdict(),
            "request 2 differs: the program sent 43 02 09 02 0b\n"
            "  it should have matched trace line 4: 30 link > 43 02 09 01 0a");
  EXPECT_FALSE(rig.replay.step());  // nothing more is matched
}

TEST(Replay, SkipsARepeatedPollButNotAnotherRequest) {
  ReplayRig rig({"10 link > 43 01 08 08", "20 link < 63 02 08 00", "30 link > 43 02 09 00 09"});
  rig.send({0x43, 0x01, 0x08, 0x08});
  EXPECT_TRUE(rig.replay.step());
  rig.send({0x43, 0x01, 0x08, 0x08, 0x43, 0x02, 0x09, 0x00, 0x09});
  EXPECT_TRUE(rig.replay.step());
  EXPECT_EQ(drain(rig.pipe.tool()), (Bytes{0x63, 2, 8, 0}));
  EXPECT_TRUE(rig.replay.complete());
  rig.send({0x43, 0x01, 0x08, 0x08});  // no repeat of the status query: beyond the trace
  EXPECT_FALSE(rig.replay.step());
}

TEST(Replay, ReportsARequestNeverSentAndOneBeyondTheTrace) {
  ReplayRig short_of({"10 link > 24 50", "20 link > 43 01 08 08"});
  short_of.send({0x24, 0x50, 0x43});
  EXPECT_TRUE(short_of.replay.step());
  EXPECT_FALSE(short_of.replay.complete());
  EXPECT_EQ(short_of.replay.verdict(),
            "the program never sent request 2 of trace line 3: 20 link > 43 01 08 08\n"
            "  it sent only 43");

  ReplayRig beyond({"10 link > 24 50"});
  beyond.send({0x24, 0x50, 0x24});
  EXPECT_FALSE(beyond.replay.step());
  EXPECT_EQ(beyond.replay.verdict(),
            "request 2 comes after the end of the trace: the program sent 24");
}

TEST(Replay, TimeFieldsAndRunningNumbersMayDiffer) {
  const Bytes clock_set = {'C', 6, 17, 0, 0x66, 0x02, 0x10, 0x00, 0x89};
  const Bytes file_datagram = {'P', 'Q', 'D', 'V', 'F', 'I', 'L', 'E', 0, 0, 0x5f, 0xc5,
                               0, 1, 0, 7, 0x41};
  struct Case {
    const char* what;
    Bytes recorded;
    Bytes got;
    bool matches;
  };
  const Case cases[] = {
      {"same bytes", clock_set, clock_set, true},
      {"other seconds and sum", clock_set, {'C', 6, 17, 0, 0x67, 0x10, 0x22, 0x01, 0x9c}, true},
      {"clock frame of another length", clock_set, {'C', 5, 17, 0, 0x67, 0x10, 0x22, 0x78}, false},
      {"other argument byte", clock_set, {'C', 6, 17, 1, 0x66, 0x02, 0x10, 0x00, 0x89}, false},
      {"other running number", file_datagram,
       {'P', 'Q', 'D', 'V', 'F', 'I', 'L', 'E', 0, 0, 0x5f, 0xc5, 0, 1, 0x12, 0x34, 0x41}, true},
      {"other file data", file_datagram,
       {'P', 'Q', 'D', 'V', 'F', 'I', 'L', 'E', 0, 0, 0x5f, 0xc5, 0, 1, 0, 7, 0x42}, false},
      {"status item", {'C', 2, 9, 0, 9}, {'C', 2, 9, 1, 10}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(request_matches(c.recorded, c.got.data(), c.got.size()), c.matches) << c.what;
}

}  // namespace
}  // namespace vorn::sim
