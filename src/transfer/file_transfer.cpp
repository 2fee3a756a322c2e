// The link transfer of a file in command-27 frames (open, blocks with
// resends, close, and the unit's file read back after a resend), the copy
// commands around it (configuration, program, other file), the
// configuration checks before a configuration is sent, the parameter-file
// wash, and the choice of program transfer.
#include "transfer/file_transfer.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "config/cfu_reader.h"
#include "config/config_exchange.h"
#include "console/file_helpers.h"
#include "console/prompts.h"
#include "session/unit_session.h"
#include "transfer/transfer_common.h"

namespace vorn {

using namespace cat;

namespace {

constexpr int kOpenWaitS = 2;
constexpr int kBlockWaitS = 2;
constexpr int kCloseWaitS = 20;
constexpr int kInstallWaitS = 5;
constexpr int kClearBeforeProgramWaitS = 10;
constexpr int kClearAfterFailureWaitS = 2;
constexpr int kWashWaitS = 5;
constexpr int kBlockTries = 3;
constexpr int kLinkPollLimit = 400;  // ms of silence that end an answer on the link
// Software versions whose program goes in link frames over UDP too.
constexpr int kStreamVersionLow = 2100;
constexpr int kStreamVersionHigh = 5100;

constexpr const char* kCopyError = "\n - error in file copy";

// Unit output on again, the failure said: the end of every failed transfer.
int fail(UnitSession& session, const char* text) {
  console_print(session.con, "%s", text);
  set_unit_output(*session.proto, 1);
  return kTransferFailed;
}

// A failure after the close went out: the unit may have replaced its file
// with the part that arrived, which is said after the failure.
int fail_after_close(UnitSession& session) {
  fail(session, kCopyError);
  console_print(session.con, "%s", kMayBeIncomplete);
  return kTransferFailed;
}

int clear_writing_state(UnitSession& session, int wait_s) {
  CommandFrame f = file_clear_writing();
  return file_request(session, f, wait_s);
}

// Sends one block, repeating it until acknowledged; a refusal ends at once.
// Answers how often it went, 0 when it was never acknowledged.
int send_block(UnitSession& session, const uint8_t* data, int count) {
  for (int sends = 1; sends <= kBlockTries; ++sends) {
    CommandFrame f = file_data_block(kFileDataBlockAlt, data, count);
    const int result = file_request_quick(session, f, kBlockWaitS);
    if (result == 0) return sends;
    if (result == -3) return 0;
  }
  return 0;
}

// A block that went again may be in the unit's file twice: its first copy
// arrived and only the acknowledgement was lost. So the file is read back
// and must be what was sent before the transfer counts as done.
int check_unit_copy(UnitSession& session, const std::string& unit_name,
                    const std::vector<uint8_t>& sent) {
  console_print(session.con, "\n - a block was sent again: reading the file back from MRU");
  ConfigLink io{*session.proto, session.con, false, session.info.serial, session.config_state};
  std::vector<uint8_t> there;
  if (config_read_unit_file(io, unit_name, there) != kFetchDone) {
    console_print(session.con, "\n - could not read the file back from MRU");
    return fail_after_close(session);
  }
  if (there != sent) {
    console_print(session.con, "\n - file in MRU is not the file sent: %d bytes there, %d sent",
                  static_cast<int>(there.size()), static_cast<int>(sent.size()));
    return fail(session, kCopyError);
  }
  console_print(session.con, "\n - file in MRU checked :)");
  return kTransferDone;
}

struct CopyMode {
  int mode;
  const char* banner;  // null: none
  const char* unit_name;
  const char* extension;
};
constexpr CopyMode kCopyModes[] = {
    {kCopyConfig, "\ncopy file to  mru.cfu\n", "mru.cfu", "cfu"},
    {kCopyConfigTmp, "\ncopy file to  mru.cfu\n", "mru.cfu", "cfu"},
    {kCopyProgram, "\ncopy file to  run.bex\n", kProgramUnitName, "bex"},
    {kCopyOther, "\ncopy file to mru\n", "", "par"},
};

const CopyMode* copy_mode(int mode) {
  for (const CopyMode& m : kCopyModes)
    if (m.mode == mode) return &m;
  return nullptr;
}

std::string default_source(const UnitSession& session, int mode) {
  if (mode == kCopyProgram) return session.options->program_file;
  if (mode == kCopyOther)
    return session.transfer.other_file.empty() ? kDefaultOtherFile : session.transfer.other_file;
  if (!session.options->config_dir.empty()) return session.options->config_dir;
  return mode == kCopyConfig ? "mru.cfu" : "tmp.cfu";
}

bool is_config_mode(int mode) { return mode == kCopyConfig || mode == kCopyConfigTmp; }

// After the program went over the link: install it under its length.
int install_program(UnitSession& session) {
  console_print(session.con, "\n - rename file in MRU");
  CommandFrame f = file_install(static_cast<uint32_t>(session.transfer.sent_bytes));
  if (file_request(session, f, kInstallWaitS) == 0) return kTransferDone;
  clear_writing_state(session, kClearAfterFailureWaitS);
  return fail(session, kCopyError);
}

}  // namespace

bool dotted_address(const std::string& text) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  char tail = 0;
  return std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) == 4 && a <= 255 &&
         b <= 255 && c <= 255 && d <= 255;
}

namespace {

// A local copy of a fetch goes to the unit only when it was fetched from
// that unit (another unit's copy must not pass for its configuration); a
// refusal is said and waits for a key.
bool foreign_local_copy(UnitSession& session, const std::string& path) {
  if (!config_local_copy_foreign(session.config_state, path, session.info.serial)) return false;
  console_print(session.con, "\n - ");
  console_puts_plain(session.con, path.c_str());
  console_print(session.con, " was not fetched from this unit, not sent");
  hit_a_key(session.con, 0);
  return true;
}

}  // namespace

// Only the start of the first line is read: the magic word.
int is_cfu_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string first;
  if (!in || !read_text_line(in, first, kCfuLineChars)) return 0;
  return first.rfind(kCfuMagic, 0) == 0 ? 1 : 0;
}

int warn_non_default_ip(UnitSession& session, const std::string& path) {
  UnitConfig scratch;
  scratch.file_name = path;
  ConfigState state = session.config_state;  // the reader's side effects stay here
  SessionOptions settings = *session.options;
  if (config_read_cfu(scratch, state, settings, session.clock->calendar_seconds()) != kCfuRead)
    return 0;
  if (!dotted_address(scratch.unit_address) || scratch.unit_address == kDefaultUnitAddress)
    return 0;
  console_print(session.con, "\nUser config has non-default IP : ");
  console_puts_plain(session.con, scratch.unit_address.c_str());
  console_print(session.con, " ");
  key_wait(session.con);
  return 0;
}

int send_file_to_unit(UnitSession& session, const std::string& path, const std::string& unit_name) {
  set_unit_output(*session.proto, 0);
  link_purge(*session.link);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    console_print(session.con, "\n - could not open ");
    console_puts_plain(session.con, path.c_str());
    return fail(session, kCopyError);
  }
  if (static_cast<int>(unit_name.size()) > kUnitNameMax) {
    console_print(session.con, "too long dst name");
    return fail(session, kCopyError);
  }
  CommandFrame open = file_open_write(unit_name);
  if (file_request(session, open, kOpenWaitS) != 0) return fail(session, kCopyError);

  ScopedPollLimit link_limit(session.rx, kLinkPollLimit);
  Progress progress(session, file_size(path));
  session.transfer.sent_bytes = 0;
  std::vector<uint8_t> sent;  // what the unit's file must hold
  bool sent_again = false;
  uint8_t block[kLinkBlockBytes];
  for (;;) {
    in.read(reinterpret_cast<char*>(block), kLinkBlockBytes);
    const int count = static_cast<int>(in.gcount());
    if (count <= 0) break;
    progress.advance(session.transfer.sent_bytes + count);
    const int sends = send_block(session, block, count);
    if (sends == 0) return fail(session, kCopyError);
    sent_again = sent_again || sends > 1;
    sent.insert(sent.end(), block, block + count);
    session.transfer.sent_bytes += count;
  }
  if (!sent_again) progress.finish();  // else the check below says how it went
  in.close();
  CommandFrame close = file_close_write();
  if (file_request(session, close, kCloseWaitS) != 0) return fail_after_close(session);
  if (sent_again) return check_unit_copy(session, unit_name, sent);
  return kTransferDone;
}

int copy_file_to_unit(UnitSession& session, int mode) {
  const CopyMode* m = copy_mode(mode);
  if (m == nullptr) return kTransferFailed;
  set_unit_output(*session.proto, 0);
  link_purge(*session.link);
  if (m->banner && !(is_config_mode(mode) && session.contact.imu_unit))
    console_print(session.con, "%s", m->banner);
  if (mode == kCopyProgram) clear_writing_state(session, kClearBeforeProgramWaitS);

  std::string path = default_source(session, mode);
  if (prompt_file_name(session.con, "\nSource file: ", path, m->extension) != 0) {
    set_unit_output(*session.proto, 1);
    return kTransferCancelled;
  }
  std::string unit_name = m->unit_name;
  if (mode == kCopyOther) {
    session.transfer.other_file = path;
    unit_name = base_name(path);
  }
  if (is_config_mode(mode)) {
    if (foreign_local_copy(session, path)) {
      set_unit_output(*session.proto, 1);
      return kTransferCancelled;
    }
    if (!is_cfu_file(path)) {
      console_print(session.con, "\n bad cfu file");
      hit_a_key(session.con, 0);
      set_unit_output(*session.proto, 1);
      return kTransferCancelled;
    }
    warn_non_default_ip(session, path);
  }
  if (session.contact.imu_unit) return send_lines_of(session, path);
  if (send_file_to_unit(session, path, unit_name) != kTransferDone) {
    // The output is on again already; a program's partial file goes too.
    if (mode == kCopyProgram) clear_writing_state(session, kClearAfterFailureWaitS);
    return kTransferFailed;
  }
  if (mode == kCopyProgram && install_program(session) != kTransferDone) return kTransferFailed;
  set_unit_output(*session.proto, 1);
  return kTransferDone;
}

int wash_par_in_unit(UnitSession& session) {
  set_unit_output(*session.proto, 0);
  link_purge(*session.link);
  console_print(session.con, "\n - wash parfile in MRU");
  CommandFrame f = file_wash_params();
  const int result = file_request(session, f, kWashWaitS);
  session.rx.poll_limit = kPollLimitDefault;
  if (result != 0) return fail(session, "\n - error in parfile wash");
  set_unit_output(*session.proto, 1);
  return kTransferDone;
}

int program_goes_as_stream(const UnitSession& session) {
  if (session.link->udp_mode != 1) return 0;
  const int v = session.info.sw_version;
  return v < kStreamVersionLow || v >= kStreamVersionHigh ? 1 : 0;
}

int transfer_program(UnitSession& session) {
  if (program_goes_as_stream(session)) return send_program_udp(session, 1);
  return copy_file_to_unit(session, kCopyProgram);
}

}  // namespace vorn
