// The program transfers that end in an install: the datagram stream over UDP
// (one "PQDVFILE" datagram per block, each acknowledged by the unit before
// the next leaves, never sent twice) and the older stepwise form in 27/6
// frames that the test menu uses.
#include <fstream>

#include "console/prompts.h"
#include "session/unit_session.h"
#include "transfer/file_transfer.h"
#include "transfer/transfer_common.h"

namespace vorn {

using namespace cat;

namespace {

constexpr int kStreamPollLimit = 200;  // ms of silence that end an answer in the stream
constexpr int kOpenWaitS = 2;
constexpr int kInstallWaitS = 2;
constexpr int kClearWaitS = 2;
constexpr int kCloseCountS = 25;       // seconds the unit may take to save the program
constexpr int kCloseAnswerWaitS = 2;   // the close's own answer wait after the count
constexpr int kAckWaits = 4;           // waits for one block's acknowledgement
constexpr int kAckFirstByteMs = 4000;  // one wait for the acknowledgement's first byte
constexpr int kAckItems = 3;           // items looked at in one wait
constexpr int kDebugOffPauseMs = 3;
constexpr int kStepWaitS = 1;
constexpr int kStepCloseWaitS = 25;
constexpr int kStepPollLimit = 200;
constexpr int kStepClosed = 10000;

constexpr const char* kProgramError = "\n - error in Program file copy";

int64_t now_ms(const UnitSession& session) { return session.link->clock->monotonic_ms(); }

enum class AckResult { kDone, kRefused, kTimeout, kBad };

// The acknowledgement of one datagram: only an acknowledgement of command 27
// with status 0 delivers the block; the unit's unasked messages ahead of it
// are passed, other frames end the wait as a bad acknowledgement.
AckResult await_block_ack(UnitSession& session) {
  const AnswerTest file_ack = ack_answer(kCmdFile);
  RxFrame item{};
  for (int wait = 0; wait < kAckWaits; ++wait) {
    const int64_t begin_by = now_ms(session) + kAckFirstByteMs;
    const int result = await_item_by(*session.proto, file_ack, kAckItems, begin_by, item);
    if (result == kRxBinary)
      return payload_byte(item, 0) == 0 ? AckResult::kDone : AckResult::kRefused;
    if (result == kAwaitItemsSpent) return AckResult::kBad;
  }
  return AckResult::kTimeout;
}

// The failure path; after the close went out the unit may have kept a
// part of the file, which is said.
int stream_failure(UnitSession& session, bool closed = false) {
  CommandFrame clear = file_clear_writing();
  file_request(session, clear, kClearWaitS);
  set_unit_output(*session.proto, 1);
  console_print(session.con, "%s", kProgramError);
  if (closed) console_print(session.con, "%s", kMayBeIncomplete);
  return kTransferFailed;
}

// Sends the file's blocks as datagrams; true when every one was acknowledged.
bool stream_blocks(UnitSession& session, std::ifstream& in, int64_t size, int block_bytes) {
  Progress progress(session, size);
  uint8_t block[kDatagramBigBlock];
  int64_t sent = 0;
  for (;;) {
    in.read(reinterpret_cast<char*>(block), block_bytes);
    const int count = static_cast<int>(in.gcount());
    if (count <= 0) break;
    progress.advance(sent + count);
    udp_send_file_datagram(*session.link, kUdpLinkEndpoint, block, count);
    const AckResult ack = await_block_ack(session);
    if (ack == AckResult::kTimeout) console_print(session.con, "\ntimeout on ack from MRU");
    if (ack == AckResult::kBad) console_print(session.con, "\nbad ack from MRU");
    if (ack == AckResult::kRefused) console_print(session.con, "\nrefused by MRU");
    if (ack != AckResult::kDone) return false;
    sent += count;
  }
  progress.finish();
  return true;
}

// The close's acknowledgement while the unit saves: the seconds are counted
// on the screen until it comes, kCloseCountS of them, and then the close's
// own wait of kCloseAnswerWaitS follows. The unit's messages meanwhile end
// neither. True when the close was acknowledged with status 0.
bool close_saved(UnitSession& session) {
  const AnswerTest close_ack = ack_answer(kCmdFile);
  RxFrame answer{};
  const int64_t start = now_ms(session);
  const auto second_end = [start](int s) { return start + s * kMsPerSecond; };
  for (int shown = 0; shown < kCloseCountS;) {
    if (await_item_by(*session.proto, close_ack, 1, second_end(shown + 1), answer) == kRxBinary)
      return payload_byte(answer, 0) == 0;
    while (shown < kCloseCountS && now_ms(session) >= second_end(shown + 1))
      console_print(session.con, "\b\b%2d", ++shown);
  }
  const int64_t begin_by = now_ms(session) + kCloseAnswerWaitS * kMsPerSecond;
  return await_item_by(*session.proto, close_ack, 1, begin_by, answer) == kRxBinary &&
         payload_byte(answer, 0) == 0;
}

// The close, counted while the unit saves, then the install. closed tells
// whether the close went out.
bool save_and_install(UnitSession& session, int64_t size, bool& closed) {
  console_print(session.con, "\n - save file in MRU   ");
  CommandFrame close = file_close_write();
  send_frame(*session.link, close);
  closed = true;
  if (!close_saved(session)) return false;
  console_print(session.con, "\n - rename file in MRU");
  CommandFrame install = file_install(static_cast<uint32_t>(size));
  return file_request_quick(session, install, kInstallWaitS) == 0;
}

}  // namespace

int udp_send_file_datagram(UnitLink& link, int endpoint, const uint8_t* data, int length) {
  if (length < 0 || length > kDatagramDataMax) return -1;
  uint8_t datagram[kFileDatagramHeader + kFileDatagramDataMax];
  ByteWriter out(datagram, sizeof datagram);
  write_file_datagram(out,
                      {file_datagram_serial(static_cast<uint32_t>(link.udp.unit_serial_filter)),
                       link.file_sequence++,
                       {data, static_cast<size_t>(length)}});
  udp_send(link.udp, endpoint, datagram, static_cast<int>(out.size()));
  return length;
}

int send_program_udp(UnitSession& session, int big_blocks) {
  set_unit_output(*session.proto, 0);
  if (session.contact.remote_module_unit) {
    console_print(session.con, "\n Turn off debug mode \n");
    send_sentence(*session.proto, kTextDebugModeOff);
    pause_ms(*session.link, kDebugOffPauseMs);
  }
  link_purge(*session.link);
  console_print(session.con, "\nCopy program file to Mru:run.bex\n");
  std::string path = session.options->program_file;
  if (prompt_file_name(session.con, "\nFile      : ", path, "bex") != 0) {
    set_unit_output(*session.proto, 1);
    return kTransferCancelled;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    console_print(session.con, "\n - could not open ");
    console_puts_plain(session.con, path.c_str());
    set_unit_output(*session.proto, 1);
    return kTransferFailed;
  }
  console_print(session.con, "\n - open file  Mru:%s", kProgramUnitName);
  CommandFrame open = file_open_write(kProgramUnitName);
  if (file_request_quick(session, open, kOpenWaitS) != 0) {
    console_print(session.con, "\n no ack from MRU");
    return stream_failure(session);
  }
  ScopedPollLimit stream_limit(session.rx, kStreamPollLimit);
  set_unit_output(*session.proto, 0);
  pause_ms(*session.link, kDebugOffPauseMs);
  const int64_t size = file_size(path);
  if (!stream_blocks(session, in, size, big_blocks ? kDatagramBigBlock : kDatagramSmallBlock))
    return stream_failure(session);
  in.close();
  bool closed = false;
  if (!save_and_install(session, size, closed)) return stream_failure(session, closed);
  set_unit_output(*session.proto, 1);
  return kTransferDone;
}

int send_program_stepwise(UnitSession& session, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kStepwiseCannotOpen;
  int state = 1;
  console_print(session.con, "\nstate %d", state);
  const auto failed = [&] {
    console_print(session.con, "\nstate %d", state);
    CommandFrame clear = file_clear_writing();
    file_request(session, clear, kStepWaitS);
    set_unit_output(*session.proto, 1);
    return kStepwiseFailed;
  };
  CommandFrame open = file_open_write(kProgramUnitName);
  if (file_request(session, open, kStepWaitS) != 0) return failed();
  console_print(session.con, "\nstate %d", ++state);
  ScopedPollLimit step_limit(session.rx, kStepPollLimit);
  uint8_t block[kStepwiseBlockBytes];
  for (;;) {
    in.read(reinterpret_cast<char*>(block), kStepwiseBlockBytes);
    const int count = static_cast<int>(in.gcount());
    if (count <= 0) break;
    CommandFrame f = file_data_block(kFileDataBlock, block, count);
    if (file_request(session, f, kStepWaitS) != 0) return failed();
    console_print(session.con, "\rstate %d", ++state);
  }
  in.close();
  state = kStepClosed;
  CommandFrame close = file_close_write();
  if (file_request(session, close, kStepCloseWaitS) != 0) return failed();
  console_print(session.con, "\nstate %d", state);
  CommandFrame install = file_install(static_cast<uint32_t>(file_size(path)));
  if (file_request(session, install, kStepWaitS) != 0) return failed();
  set_unit_output(*session.proto, 1);
  return kTransferDone;
}

}  // namespace vorn
