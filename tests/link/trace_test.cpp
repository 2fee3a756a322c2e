// The link trace: what the writer puts down is what the reader takes back,
// the size limit ends the trace (not the program) with a note, bad lines are
// refused with their line number, and the real UDP link reports every
// datagram each way into the trace.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/link_trace.h"
#include "link/trace_format.h"
#include "link/unit_link.h"

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// The process id keeps parallel runs of the binary apart, and each test passes its own name.
std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          (name + "-" + std::to_string(::getpid()) + ".trace"))
      .string();
}

// Binary mode, so the compared text is the file's exact bytes.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LinkTrace, WritesWhatTheReaderTakesBack) {
  const std::string path = temp_path("round");
  VirtualClock clock;
  LinkTrace trace;
  // Version, program, link text and options. Options with spaces, '%' and '*' must come back
  // unchanged.
  TraceHeader header{kTraceFormatVersion, "Vorn 5.613", "udp 127.0.0.1:7550",
                     {"-U9", "-Ia b", "-D100%", "-E****"}};
  // Times come from the given clock, so the virtual clock sets them exactly.
  ASSERT_TRUE(trace_open(trace, clock, path, header, kTraceDefaultLimit));
  const Bytes request = {'C', 2, 9, 0, 9};
  const Bytes answer = {'c', 6, 9, 0, 0, 0x10, 0, 1, 0x1a, '\r', '\n', 0x7f, 0xff};
  // 12 ms before the first chunk gives 12000 µs, and 3 ms more gives 15000 µs for the second.
  clock.advance_ms(12);
  trace_chunk(trace, "link", TapDirection::ToDevice, request.data(), 5);
  clock.advance_ms(3);
  trace_chunk(trace, "data", TapDirection::FromDevice, answer.data(), static_cast<int>(answer.size()));
  // Neither the note nor the empty chunk below becomes a record, so only two are read back.
  trace_note(trace, "a note is skipped");
  trace_chunk(trace, "link", TapDirection::ToDevice, request.data(), 0);  // nothing crossed
  trace_close(trace);

  const std::string text = file_text(path);
  // Ten-digit microseconds, channel, '>' toward the device, hex bytes, then a text column where
  // 'C' shows and 2, 9, 0, 9 show as dots.
  EXPECT_NE(text.find("0000012000 link > 43 02 09 00 09  |C....|\n"), std::string::npos) << text;
  TraceFile got;
  std::string error;
  ASSERT_TRUE(read_trace_file(path, got, error)) << error;
  EXPECT_EQ(got.header.program, "Vorn 5.613");
  EXPECT_EQ(got.header.link, "udp 127.0.0.1:7550");
  EXPECT_EQ(got.header.options, header.options);
  ASSERT_EQ(got.records.size(), 2u);
  EXPECT_EQ(got.records[0].us, 12000);
  EXPECT_EQ(got.records[0].channel, "link");
  EXPECT_EQ(got.records[0].direction, kTraceToDevice);
  EXPECT_EQ(got.records[0].bytes, request);
  EXPECT_EQ(got.records[0].line, 2);
  EXPECT_EQ(got.records[1].us, 15000);
  EXPECT_EQ(got.records[1].channel, "data");
  EXPECT_EQ(got.records[1].direction, kTraceFromDevice);
  EXPECT_EQ(got.records[1].bytes, answer);  // '|' and spaces in the text column are no bytes
  std::remove(path.c_str());
}

TEST(LinkTrace, StopsAtItsLimitWithANote) {
  const std::string path = temp_path("limit");
  VirtualClock clock;
  LinkTrace trace;
  // 100 chunks of 20 bytes would pass 1000 bytes many times over, and the note must still fit
  // inside the limit.
  constexpr uint64_t kLimit = 1000;
  ASSERT_TRUE(trace_open(trace, clock, path, TraceHeader{}, kLimit));
  const Bytes chunk(20, 0x55);
  for (int i = 0; i < 100; ++i) trace_chunk(trace, "link", TapDirection::ToDevice, chunk.data(), 20);
  EXPECT_TRUE(trace.full);
  EXPECT_FALSE(trace_active(trace));
  trace_close(trace);
  const std::string text = file_text(path);
  EXPECT_LE(text.size(), kLimit);
  EXPECT_NE(text.find("# trace limit of 1000 bytes reached: nothing more is written\n"),
            std::string::npos);
  EXPECT_EQ(text.rfind('\n'), text.size() - 1);  // ends on a whole line
  TraceFile got;
  std::string error;
  ASSERT_TRUE(read_trace_file(path, got, error)) << error;
  EXPECT_GT(got.records.size(), 5u);
  std::remove(path.c_str());
}

TEST(LinkTrace, ReaderRefusesBadLinesWithTheirNumber) {
  const std::string header = trace_header_line(TraceHeader{}) + "\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "empty trace"},
      {"0000000001 link > 43\n", "line 1: no trace header"},
      {"#vorn-trace\t2\tprogram=x\n", "line 1: format version 2 is not 1"},
      {header + "12 link > 43 0\n", "line 2: not a hex byte: 0"},
      {header + "12 link > 4g\n", "line 2: not a hex byte: 4g"},
      {header + "12 link = 43\n", "line 2: direction is > or <: ="},
      {header + "# note\n\n12 link <  |x|\n", "line 4: a chunk without bytes"},
      {header + "1x link > 43\n", "line 2: no time in microseconds: 1x"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    TraceFile got;
    std::string error;
    // read_trace takes a stream, so the cases need no file.
    EXPECT_FALSE(read_trace(in, got, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A datagram socket on 127.0.0.1 standing in for the unit.
struct Peer {
  // Port 0 lets the system choose a free port, and getsockname reads it back.
  Peer() {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~Peer() { ::close(fd); }
  int fd = -1;
  int port = 0;
};

TEST(LinkTrace, TheUdpLinkReportsEveryDatagramBothWays) {
  // Set as in the UDP tests, where under it the link's sends go only to 127.x addresses.
  setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
  const std::string path = temp_path("udp");
  SystemClock clock;
  UnitLink link(clock);
  // Opened before any datagram moves, so the request is recorded.
  ASSERT_TRUE(trace_open(link.trace, clock, path, TraceHeader{}, kTraceDefaultLimit));
  Peer unit;
  // The link binds a port the system chooses instead of a fixed one.
  link.udp.system_port = true;
  ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, "127.0.0.1", unit.port, 1), 0);
  // Switches the link to UDP, so link_write goes out as datagrams; rate and parity are given as 0.
  link_open(link, 0, 0, kUdpLinkPortSwitch);
  const Bytes request = {'$', 'P', 'Q', 'D', 'V', ',', '8', '8', '\r', '\n'};
  link_write(link, request.data(), static_cast<int>(request.size()));

  uint8_t got[64];
  sockaddr_in from{};
  socklen_t from_len = sizeof from;
  ssize_t n = -1;
  // Up to 200 polls 5 ms apart on the real clock, about 1 s.
  for (int i = 0; i < 200 && n < 0; ++i) {
    n = ::recvfrom(unit.fd, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0) clock.sleep_ms(5);
  }
  ASSERT_EQ(n, static_cast<ssize_t>(request.size()));
  const Bytes answer = {'a', 2, 0, 8, 8};
  ::sendto(unit.fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), from_len);
  int available = 0;
  for (int i = 0; i < 200 && available == 0; ++i) {
    available = link_available(link);
    if (available == 0) clock.sleep_ms(5);
  }
  ASSERT_EQ(available, 5);
  // Closed before reading, so the file holds both records.
  trace_close(link.trace);

  TraceFile trace;
  std::string error;
  ASSERT_TRUE(read_trace_file(path, trace, error)) << error;
  ASSERT_EQ(trace.records.size(), 2u);
  EXPECT_EQ(trace.records[0].channel, "link");
  EXPECT_EQ(trace.records[0].direction, kTraceToDevice);
  EXPECT_EQ(trace.records[0].bytes, request);
  EXPECT_EQ(trace.records[1].direction, kTraceFromDevice);
  EXPECT_EQ(trace.records[1].bytes, answer);
  // On the real clock the two times may be equal, hence less-or-equal.
  EXPECT_LE(trace.records[0].us, trace.records[1].us);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vorn
