// The image readers (S-records checked whole before anything is answered)
// and the remote protocol: packet framing, the reader's items, and the
// client's exact bytes for a word read and write against a scripted peer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "production/bench_fixture.h"
#include "production/image_files.h"
#include "production/srecord_builder.h"
#include "platform/gdb_probe.h"
#include "platform/remote_packet.h"

namespace vorn {
namespace {

using testing::srec;

// The image starts with one chunk so that each failure case can check that the parse left it
// untouched.
ProbeImage parse(const std::string& text, uint32_t offset, int& code, std::string& error) {
  ProbeImage image{{1, {9}}};  // a result left from before must not survive a failure
  code = parse_srecords(reinterpret_cast<const uint8_t*>(text.data()), text.size(), offset,
                        TargetMemoryMap{}, image, error);
  return image;
}

// Standard S-record types: 0 is a header, 1, 2 and 3 are data with 16-, 24- and 32-bit addresses,
// 5 is a count and 9 is the end. Only the data records add bytes.
TEST(Srecords, DataRecordsOfEveryWidthJoinIntoChunks) {
  const std::string text = srec(0, 0, {'x'}) + srec(1, 0x1000, {1, 2}) + srec(1, 0x1002, {3}) +
                           srec(2, 0x020000, {4}) + srec(3, 0x00700000, {5, 6}) + srec(5, 4, {}) +
                           srec(9, 0, {});
  int code = 0;
  std::string error;
  const ProbeImage image = parse(text, 0x10, code, error);
  // With offset 0x10, the adjacent records at 0x1000 and 0x1002 join into one chunk at 0x1010. The
  // others land at 0x020010 and 0x700010, giving 3 + 1 + 2 = 6 bytes.
  ASSERT_EQ(code, kImageOk) << error;
  ASSERT_EQ(image.size(), 3u);
  EXPECT_EQ(image[0].address, 0x1010u);
  EXPECT_EQ(image[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(image[1].address, 0x020010u);
  EXPECT_EQ(image[2].address, 0x700010u);
  EXPECT_EQ(image_size(image), 6u);
}

// The monitor, linked at the top of the address space, is loaded 0x700000
// higher: its addresses wrap at 4 GiB into the file buffer at 0x600000.
TEST(Srecords, ImageLinkedHighWrapsIntoTheFileBuffer) {
  int code = 0;
  std::string error;
  // 0xFFF00000 + 0x700000 = 0x100600000, which truncates to 32 bits as 0x600000. The second record
  // follows on directly and joins the first chunk.
  const ProbeImage image = parse(srec(3, 0xFFF00000, {1, 2}) + srec(3, 0xFFF00002, {3}), 0x700000,
                                 code, error);
  ASSERT_EQ(code, kImageOk) << error;
  ASSERT_EQ(image.size(), 1u);
  EXPECT_EQ(image[0].address, 0x600000u);
  EXPECT_EQ(image[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
}

// Each case has one fault and expects its code and an error text that begins with the line number.
TEST(Srecords, AnyBadRecordRefusesTheWholeFile) {
  const std::string good = srec(3, 0x100, {1, 2, 3, 4});
  struct Case {
    std::string text;
    uint32_t offset;
    int code;
    const char* error;
  } cases[] = {
      {good + srec(3, 0x104, {5}, true), 0, kImageBadChecksum, "line 2: bad checksum"},
      {good + srec(3, 0x07FFFFFE, {1, 2, 3}), 0, kImageOutsideMap, "line 2: address outside"},
      {good, 0x07FFFFFE, kImageOutsideMap, "line 1: address outside"},
      {srec(3, 0xFFFFFFFE, {1, 2, 3, 4}), 0, kImageOutsideMap, "line 1: address outside"},
      {srec(3, 0xFFF00000, {1, 2}), 0x100000 - 1, kImageOutsideMap, "line 1: address outside"},
      {good + "S3XX\r\n", 0, kImageBadRecord, "line 2: bad record"},
      {good + "S4030000FC\r\n", 0, kImageBadRecord, "line 2: bad record"},
      {good + "S3050000\r\n", 0, kImageBadRecord, "line 2: bad record"},  // count too big
      {"\n\n" + good.substr(0, good.size() - 4) + "\n", 0, kImageBadRecord, "line 3: bad record"},
      {srec(0, 0, {'h'}) + srec(9, 0, {}), 0, kImageEmpty, "no data records"},
  };
  for (const Case& c : cases) {
    int code = 0;
    std::string error;
    const ProbeImage image = parse(c.text, c.offset, code, error);
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(image.size(), 1u);  // untouched
  }
}

// A binary file becomes one chunk at the given address; a range outside the map or a length of
// zero is refused.
TEST(BinaryImage, WholeFileAtItsAddressInsideTheMap) {
  const uint8_t bytes[] = {1, 2, 3};
  ProbeImage image;
  std::string error;
  EXPECT_EQ(parse_binary(bytes, 3, 0x600000, TargetMemoryMap{}, image, error), kImageOk);
  EXPECT_EQ(image.at(0).address, 0x600000u);
  EXPECT_EQ(parse_binary(bytes, 3, 0x07FFFFFE, TargetMemoryMap{}, image, error), kImageOutsideMap);
  EXPECT_EQ(parse_binary(bytes, 0, 0x600000, TargetMemoryMap{}, image, error), kImageEmpty);
}

TEST(RemotePacket, FramesAndReadsBack) {
  // The checksum is the payload byte sum mod 256 in two lowercase hex digits: 'O' 0x4F + 'K' 0x4B
  // = 0x9a. A '#' in the payload is sent as '}' followed by '#' xor 0x20, which is 0x03.
  EXPECT_EQ(remote_frame("m5f0054,4"), "$m5f0054,4#31");
  EXPECT_EQ(remote_frame("OK"), "$OK#9a");
  EXPECT_EQ(remote_frame("a#b"), "$a}\x03" "b#43");
  RemoteReader r;
  // The stream holds an ack, a nak, an interrupt byte, a good packet, two packets with wrong sums,
  // and a run-length packet. '0' + '0' is 0x60, not 0x61; '1' + '2' + '*' + '"' is 0xaf, so the
  // last sum is right.
  const std::string stream = std::string("+-\x03") + remote_frame("a$b}c*d") + "$0* #00" +
                             "$00#61" + "$12*\"#af";
  std::vector<RemoteItem> items;
  std::vector<std::string> payloads;
  for (char c : stream) {
    const RemoteItem item = r.feed(static_cast<uint8_t>(c));
    if (item == RemoteItem::None) continue;
    items.push_back(item);
    if (item == RemoteItem::Packet) payloads.push_back(r.payload());
  }
  // items[3] is the first packet, which carries the escaped payload.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0], RemoteItem::Ack);
  EXPECT_EQ(items[1], RemoteItem::Nak);
  EXPECT_EQ(items[2], RemoteItem::Interrupt);
  EXPECT_EQ(items[4], RemoteItem::BadChecksum);  // "0* " with a wrong sum
  EXPECT_EQ(items[5], RemoteItem::BadChecksum);
  EXPECT_EQ(items[6], RemoteItem::Packet);
  EXPECT_EQ(payloads.at(0), "a$b}c*d");
  EXPECT_EQ(payloads.at(1), "1222222");  // '*' and '"' (5): the '2' five times more
}

TEST(RemotePacket, OverlongPacketIsRefused) {
  RemoteReader r;
  // The payload is one byte over kRemotePayloadMax, so the last item the reader reports is
  // Overflow.
  const std::string big = remote_frame(std::string(kRemotePayloadMax + 1, 'a'));
  RemoteItem last = RemoteItem::None;
  for (char c : big) {
    const RemoteItem item = r.feed(static_cast<uint8_t>(c));
    if (item != RemoteItem::None) last = item;
  }
  EXPECT_EQ(last, RemoteItem::Overflow);
}

// A debugger that answers from a script: for each packet the client sends,
// the bytes to send back; every byte the client sent is kept.
class ScriptedDebugger {
 public:
  // Binding to port 0 on loopback lets the system pick a free port, read back with getsockname.
  // listen runs before the thread starts, so the client's connect cannot race it.
  explicit ScriptedDebugger(std::vector<std::string> replies) : replies_(std::move(replies)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listen_, 1);
    socklen_t len = sizeof sa;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedDebugger() {
    // Joining waits for serve to end, which happens after 2 s of silence or when the client
    // closes.
    if (thread_.joinable()) thread_.join();
    ::close(listen_);
  }
  std::string received() {
    // The join comes first, so received_ is complete and no longer being written by the thread.
    if (thread_.joinable()) thread_.join();
    return received_;
  }
  int port = 0;

 private:
  void serve() {
    const int fd = ::accept(listen_, nullptr, nullptr);
    RemoteReader reader;
    size_t next = 0;
    char c = 0;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // A poll timeout of 2000 ms, an error or a closed peer ends the session.
      if (::poll(&p, 1, 2000) <= 0 || ::recv(fd, &c, 1, 0) != 1) break;
      received_ += c;
      const RemoteItem item = reader.feed(static_cast<uint8_t>(c));
      // Only whole packets, good or with a bad sum, advance the script; the client's acks and naks
      // do not.
      if (item != RemoteItem::Packet && item != RemoteItem::BadChecksum) continue;
      // Past the end of the script nothing is sent back, but the count still advances.
      if (next < replies_.size()) ::send(fd, replies_[next].data(), replies_[next].size(), 0);
      ++next;
    }
    ::close(fd);
  }
  std::vector<std::string> replies_;
  std::string received_;
  int listen_ = -1;
  std::thread thread_;
};

TEST(GdbProbe, WordReadAndWriteOnTheWire) {
  // Each reply starts by acking the client's packet. The nak makes the client resend the read,
  // which is why the read appears twice in the received bytes. Every packet the client receives is
  // then acked with '+'.
  ScriptedDebugger debugger({
      "+" + remote_frame("S05"),                // the halt reason asked on connect
      "-",                                       // the read is refused once and sent again
      "+" + remote_frame("00000045"),            // m5f0054,4
      "+" + remote_frame("OK"),                  // M5f0000,4:000004d2
      "+" + remote_frame("E03"),                 // m8000000,4 refused by the target
  });
  auto probe = std::make_unique<GdbProbe>();
  ASSERT_EQ(probe->connect("127.0.0.1:" + std::to_string(debugger.port)), 0);
  uint32_t value = 0;
  EXPECT_EQ(probe->read_word(0x5F0054, value), 0);
  EXPECT_EQ(value, 0x45u);
  EXPECT_EQ(probe->write_word(0x5F0000, 1234), 0);
  const int code = probe->read_word(0x8000000, value);
  // The target's E03 reply comes back as kRemoteTargetErrorBase plus 3.
  EXPECT_EQ(code, kRemoteTargetErrorBase + 3);
  EXPECT_EQ(probe->error_text(code), "target error E03");
  // Destroying the probe closes its socket, so the debugger's recv sees the end and the thread
  // finishes before received() is read.
  probe.reset();  // hangs up
  EXPECT_EQ(debugger.received(),
            "$?#3f+"
            "$m5f0054,4#31$m5f0054,4#31+"
            "$M5f0000,4:000004d2#fc+"
            "$m8000000,4#25+");
}

TEST(GdbProbe, RefusesAnAddressOutsideLoopbackAndUnansweredPorts) {
  setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
  GdbProbe probe;
  EXPECT_EQ(probe.connect("10.1.2.3:2001"), kRemoteRefusedAddress);
  EXPECT_EQ(probe.connect("127.0.0.1:notaport"), kRemoteCannotConnect);
  uint32_t v = 0;
  EXPECT_EQ(probe.read_word(0, v), kRemoteNotConnected);
  std::string host;
  int port = 0;
  // An address without a port takes kDebuggerDefaultPort.
  EXPECT_TRUE(split_debugger_address("127.0.0.1", host, port));
  EXPECT_EQ(port, kDebuggerDefaultPort);
}

}  // namespace
}  // namespace vorn
