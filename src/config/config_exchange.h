// The configuration's exchange with the unit: fetching a file from the
// unit's file store into a local file or into memory (file read requests
// 27/15, 27/16, 27/17; the file transfer reads back what it wrote), and
// for units of the binary-configuration kind, which keep no .cfu, reading
// the configuration image (command 10) and the calibration parameter
// image (command 11, eight blocks) and writing them as local text files.
//
// Kept true: a fetch writes beside the local file and renames it into place
// only when the whole file came; a failed fetch into one of the fixed local
// copies ("tmp.cfu", "tmpb.cfu", "tmp.sys") removes the older copy, which may
// be another unit's, while a failed fetch under an asked name leaves an older
// file untouched; a local copy counts as a unit's only when a fetch from that
// unit wrote it in this run (ConfigState::local_copy_unit); a fetch stops
// after kFetchMaxBytes; the unit's file is closed again whenever it was
// asked to open one; only the unit's answers to a read request (27 with
// sub-code 16) are taken as data, and whatever the link holds before a
// request (an answer that came twice, a message) is passed over first, so
// nothing else can land in the file; an image answer shorter than its image
// is an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/param_file.h"
#include "config/unit_config.h"
#include "protocol/exchange.h"

namespace vorn {

struct Console;

// What the exchange needs of the program: the command exchange, the console
// for messages and prompts, and what contact learnt about the unit.
struct ConfigLink {
  ProtocolContext& proto;
  Console& con;
  bool binary_config = false;  // the unit keeps binary images instead of a .cfu
  int32_t unit_serial = 0;     // serial number of the connected unit
  ConfigState& state;          // keeps whose the local copies are
};

// Kinds of config_fetch_file.
constexpr int kFetchConfig = 0;        // "mru.cfu" into "tmp.cfu"
constexpr int kFetchBackupConfig = 1;  // "mrub.cfu" into "tmpb.cfu", quietly
constexpr int kFetchSystem = 2;        // "mru.sys" into "tmp.sys"
constexpr int kFetchAsked = 5;         // names asked

// Results of config_fetch_file.
constexpr int kFetchDone = 0;
constexpr int kFetchFailed = -1;
constexpr int kFetchEscaped = 1;

constexpr size_t kFetchMaxBytes = 4u << 20;  // no unit file comes near this
constexpr int kFetchNameMax = 80;

// Fetches one file; 0 written, -1 not (a message says why), 1 Escape at a
// name prompt of kind 5.
int config_fetch_file(ConfigLink& link, int kind);

// Reads a file of the unit's store whole into data with the fetch's own
// requests, saying nothing: 0, or -1 when the unit would not open it or
// stopped answering (its file is closed again either way).
int config_read_unit_file(ConfigLink& link, const std::string& unit_name,
                          std::vector<uint8_t>& data);

// Switches the unit's data output off and drops what the link still holds,
// so that the next answer taken is the unit's answer.
void quiet_unit_output(ProtocolContext& ctx);

// The local copy of a fixed kind (kFetchConfig..kFetchSystem).
const char* config_local_name(int kind);
// True when the local copy of a fixed kind was written by a fetch from unit
// serial in this run. An unknown unit (serial 0) owns no copy.
bool config_local_copy_current(const ConfigState& state, int kind, int32_t serial);
// True when path is one of the fixed local copies but not one fetched from
// unit serial in this run: no command files or sends it as that unit's.
bool config_local_copy_foreign(const ConfigState& state, const std::string& path, int32_t serial);

// Fills latitude, size_comp and decone from the unit's configuration image;
// 0, or -2 for any failure (nothing filled).
int config_read_image(ConfigLink& link, UnitConfig& config);
// Fills the record from the unit's parameter image; 0, or -2 for any failure
// (another unit's image included).
int params_read_image(ConfigLink& link, ParamRecord& record);

}  // namespace vorn
