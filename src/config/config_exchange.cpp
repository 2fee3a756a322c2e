// Fetching files and images from the unit (see config_exchange.h).
#include "config/config_exchange.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "config/text_io.h"
#include "console/console.h"
#include "console/prompts.h"
#include "protocol/answer_wait.h"
#include "protocol/exchange.h"
#include "protocol/file_store_codec.h"

namespace vorn {

namespace {

using namespace cat;

constexpr int kOpenWaitS = 2;
constexpr int kBlockWaitS = 2;
constexpr int kCloseWaitS = 2;
constexpr int kImageWaitS = 10;
constexpr int kParamBlocks = 8;
// Bytes still queued after the output was switched off are read and dropped,
// up to a bound against a stream that never ends.
constexpr int kDrainMax = 65536;
// Smallest answers that carry a whole image: the answer code, a byte, the image.
constexpr int kImageAnswerMin = 2 + static_cast<int>(kConfigImageSize);
constexpr int kBlockAnswerMin = 2;  // the answer code and the block number
constexpr int kAnswerData = 4;      // where data begin in a received answer
// A local file that opened but could not be written whole (a full disk): the
// old file stays as it was.
constexpr const char* kWriteFailed = "\n - could not write ";

struct Names {
  std::string unit;
  std::string local;
};

const Names kKindNames[] = {
    {"mru.cfu", "tmp.cfu"}, {"mrub.cfu", "tmpb.cfu"}, {"mru.sys", "tmp.sys"}};

// Prints a text from outside (a file name) between two literal parts.
void say(Console& con, const char* before, const std::string& text, const char* after = "") {
  console_print(con, "%s", before);
  console_puts_plain(con, text.c_str());
  console_print(con, "%s", after);
}

// The answers a read request takes: a block ("c" 27, 16) or the unit's
// refusal (an acknowledgement of 27 with a nonzero status). Anything else,
// an acknowledgement of an earlier request among it, is not its answer.
bool is_read_answer(int result, const RxFrame& item) {
  if (binary_answer(kKindData, kCmdFile, kFileReadBlock)(result, item)) return true;
  return ack_answer(kCmdFile)(result, item) && payload_byte(item, 0) != 0;
}

// Closes the unit's file and takes the acknowledgement, so that it cannot
// pass for the answer to a later request; a close the unit does not
// acknowledge is not repeated.
void close_unit_file(ProtocolContext& ctx, const std::string& name) {
  CommandFrame f = file_close_read(name);
  RxFrame answer{};
  exchange_answer(ctx, f, kCloseWaitS, ack_answer(kCmdFile), answer);
}

// Step 5 of a fetch: close the unit's file and say so (kind 1 quietly).
int fail_end(ConfigLink& io, int kind, const std::string& unit_name) {
  close_unit_file(io.proto, unit_name);
  if (kind != kFetchBackupConfig) console_print(io.con, "\n - error in file get");
  return kFetchFailed;
}

// Writes a text file beside its final name and renames it into place.
int write_local_text(ConfigLink& io, const std::string& path, const std::string& text) {
  ReplaceFile local(path);
  if (!local.is_open()) {
    say(io.con, "\n - could not open ", path);
    return kFetchFailed;
  }
  local.write_text(text);
  if (local.commit()) return kFetchDone;
  say(io.con, kWriteFailed, path);
  return kFetchFailed;
}

// Reads the file the unit opened block by block, handing each block to
// take, and closes the unit's file at the end. On a failure (said unless
// quiet) the unit's file is left for the caller to close.
int read_blocks(ConfigLink& io, const std::string& unit_name, bool quiet,
                const std::function<void(const uint8_t*, int)>& take) {
  RxFrame answer{};
  size_t total = 0;
  for (;;) {
    CommandFrame f = file_read_next(unit_name);
    pass_stale_input(io.proto);  // an answer that came twice must not pass for the next block
    const int result = exchange_answer(io.proto, f, kBlockWaitS, is_read_answer, answer);
    if (result != 2) {  // only a data answer carries a block
      if (!quiet) console_print(io.con, "\n - no data from MRU, code %d", result);
      return kFetchFailed;
    }
    const std::span<const uint8_t> block = file_read_answer_data(answer);
    if (block.empty()) break;
    total += block.size();
    if (total > kFetchMaxBytes) {
      if (!quiet) console_print(io.con, "\n - file too long, stopped");
      return kFetchFailed;
    }
    take(block.data(), static_cast<int>(block.size()));
  }
  close_unit_file(io.proto, unit_name);
  return kFetchDone;
}

// The open request for a file of the unit's store; the exchange's result
// (0 opened).
int open_unit_file(ConfigLink& io, const std::string& unit_name) {
  if (unit_name.size() > static_cast<size_t>(kReadNameMax)) return -1;
  CommandFrame f = file_open_read(unit_name);
  RxFrame answer{};
  pass_stale_input(io.proto);
  return exchange_answer(io.proto, f, kOpenWaitS, ack_answer(kCmdFile), answer);
}

// Step 4: the unit's file store.
int fetch_from_store(ConfigLink& io, int kind, const Names& names) {
  if (open_unit_file(io, names.unit) != 0) {
    if (kind != kFetchBackupConfig)
      say(io.con, "\n - could not open file '", names.unit, "' in MRU");
    return fail_end(io, kind, names.unit);
  }
  ReplaceFile local(names.local);
  if (!local.is_open()) {
    say(io.con, "\n - could not open ", names.local);
    close_unit_file(io.proto, names.unit);
    return kFetchFailed;
  }
  const auto write = [&local](const uint8_t* data, int count) {
    local.out().write(reinterpret_cast<const char*>(data), count);
  };
  if (read_blocks(io, names.unit, false, write) != kFetchDone) {
    local.discard();
    return fail_end(io, kind, names.unit);
  }
  if (local.commit()) return kFetchDone;
  say(io.con, kWriteFailed, names.local);
  return kFetchFailed;
}

// The local text a configuration image is written as.
std::string image_text(const UnitConfig& c) {
  char text[512];
  std::snprintf(text, sizeof text,
                "T051008        # FILE MAGIC NUMBER \nVERSION  1 \nMOUNT ANG  %lf %lf %lf \n"
                "LATITUDE %lf \nSIZE_COMP %u \nDECONE %u \n",
                c.mount_angles[0], c.mount_angles[1], c.mount_angles[2], c.latitude,
                static_cast<unsigned>(c.size_comp), static_cast<unsigned>(c.decone));
  return text;
}

int fetch_config_image(ConfigLink& io, const std::string& local) {
  UnitConfig scratch;
  config_defaults(scratch);
  if (config_read_image(io, scratch) != kImageOk) {
    console_print(io.con, "\n - error in file get");
    return kFetchFailed;
  }
  return write_local_text(io, local, image_text(scratch));
}

int fetch_param_image(ConfigLink& io, int kind, const Names& names) {
  ParamRecord record;
  if (params_read_image(io, record) != kImageOk) {
    say(io.con, "\n - could not open file '", names.unit, "' in MRU");
    return fail_end(io, kind, names.unit);
  }
  return write_local_text(io, names.local, params_file_text(record));
}

// Step 3: a unit that keeps binary images serves kinds 0 and 5 only; for
// kind 5 the destination's extension chooses the image (and names.local
// becomes the file written).
int fetch_binary(ConfigLink& io, int kind, Names& names) {
  int what = kind == kFetchConfig ? kFileKindCfu : kFileKindOther;
  if (kind == kFetchAsked) {
    what = file_kind_of_name(names.local);
    if (what == kFileKindPar) names.local += ".par";
    if (what == kFileKindCfu) names.local += ".cfu";
  }
  if (what == kFileKindCfu) return fetch_config_image(io, names.local);
  if (what == kFileKindPar) return fetch_param_image(io, kind, names);
  return fail_end(io, kind, names.unit);
}

// Kind 5: both names asked; false after Escape.
bool ask_names(Console& con, Names& names) {
  std::string source, destination;
  prompt_string(con, "\nSource in MRU : ", "mru.sys", source, kFetchNameMax);
  if (con.prompt.escape_flag) return false;
  prompt_string(con, "\nDestination   : ", source, destination, kFetchNameMax);
  if (con.prompt.escape_flag) return false;
  names = {source, destination};
  return true;
}

// The image bytes of a data answer with the expected answer code; null when
// the answer is something else.
const uint8_t* image_answer(int result, const RxFrame& answer, uint8_t code, int min_length) {
  if (result != 2 || answer[0] != kKindData || answer[2] != code) return nullptr;
  if (answer[1] < min_length) return nullptr;
  return answer.data() + kAnswerData;
}

bool is_fixed_kind(int kind) { return kind >= kFetchConfig && kind <= kFetchSystem; }

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

// After a fetch, keeps ConfigState::local_copy_unit true. A failed fetch of
// a fixed copy removes the file, so that nothing older (another unit's copy
// perhaps) can pass for this unit's; a fixed copy overwritten under an asked
// name is nobody's known copy any more.
void note_local_copy(ConfigLink& io, int kind, const std::string& local, int result) {
  auto& owners = io.state.local_copy_unit;
  if (!is_fixed_kind(kind)) {
    if (result != kFetchDone) return;
    for (int k = kFetchConfig; k <= kFetchSystem; ++k)
      if (same_file(local, kKindNames[k].local)) owners[k] = 0;
    return;
  }
  owners[kind] = result == kFetchDone ? io.unit_serial : 0;
  if (result == kFetchDone) return;
  std::error_code ec;
  std::filesystem::remove(local, ec);
}

}  // namespace

void quiet_unit_output(ProtocolContext& ctx) {
  set_unit_output(ctx, 0);
  for (int i = 0; i < kDrainMax && link_available(ctx.link) > 0; ++i) link_read_byte(ctx.link);
}

int config_read_unit_file(ConfigLink& io, const std::string& unit_name,
                          std::vector<uint8_t>& data) {
  data.clear();
  const auto append = [&data](const uint8_t* block, int count) {
    data.insert(data.end(), block, block + count);
  };
  if (open_unit_file(io, unit_name) == 0 && read_blocks(io, unit_name, true, append) == kFetchDone)
    return kFetchDone;
  close_unit_file(io.proto, unit_name);
  return kFetchFailed;
}

int config_fetch_file(ConfigLink& io, int kind) {
  quiet_unit_output(io.proto);
  Names names;
  if (kind == kFetchAsked) {
    if (!ask_names(io.con, names)) return kFetchEscaped;
  } else if (kind >= kFetchConfig && kind <= kFetchSystem) {
    names = kKindNames[kind];
  } else {
    return kFetchFailed;
  }
  const int result =
      io.binary_config ? fetch_binary(io, kind, names) : fetch_from_store(io, kind, names);
  note_local_copy(io, kind, names.local, result);
  return result;
}

const char* config_local_name(int kind) {
  return is_fixed_kind(kind) ? kKindNames[kind].local.c_str() : "";
}

bool config_local_copy_current(const ConfigState& state, int kind, int32_t serial) {
  return is_fixed_kind(kind) && serial != 0 && state.local_copy_unit[kind] == serial;
}

bool config_local_copy_foreign(const ConfigState& state, const std::string& path, int32_t serial) {
  for (int k = kFetchConfig; k <= kFetchSystem; ++k)
    if (same_file(path, kKindNames[k].local)) return !config_local_copy_current(state, k, serial);
  return false;
}

int config_read_image(ConfigLink& io, UnitConfig& config) {
  RxFrame answer{};
  CommandFrame f = command_frame({kCmdConfigImage});
  const int result = exchange_frame(io.proto, f, kImageWaitS, answer);
  const uint8_t* image = image_answer(result, answer, kCmdConfigImage, kImageAnswerMin);
  if (image == nullptr) return kImageBad;
  return config_parse_image(config, image, static_cast<size_t>(answer[1] - 2));
}

int params_read_image(ConfigLink& io, ParamRecord& record) {
  std::vector<uint8_t> image;
  RxFrame answer{};
  for (int block = 0; block < kParamBlocks; ++block) {
    CommandFrame f = command_frame({kCmdParamBlock, static_cast<uint8_t>(block)});
    const int result = exchange_frame(io.proto, f, kImageWaitS, answer);
    const uint8_t* data = image_answer(result, answer, kCmdParamBlock, kBlockAnswerMin);
    if (data == nullptr) return kImageBad;
    image.insert(image.end(), data, data + (answer[1] - 2));
  }
  record = ParamRecord{};
  const int parsed = params_parse_image(record, image.data(), image.size(), io.unit_serial);
  return parsed == kImageOk ? kImageOk : kImageBad;
}

}  // namespace vorn
