// Inputs of the production fuzz targets, shared by the libFuzzer entry
// points and the corpus replay test.
//
// scan_codes_one_input: the input cut at zero bytes; the first piece is a
// scanned label (as the scanner's text), every further piece a line of the
// scan-code table. The label is read, each line is read, and the line that
// covers the label is the board found, as the table lookup finds it.
//
// board_files_one_input: byte 0 chooses the board defaults entry; the rest
// is the first line of that entry's board file, read as the load reads it.
//
// Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_common.h"
#include "production/board_defaults.h"
#include "production/scan_code.h"

namespace vorn::fuzz {

inline int scan_codes_one_input(const uint8_t* data, size_t size) {
  if (size > kInputMax) return 0;
  const std::vector<std::string> pieces = pieces_of(data, size);
  int64_t serial = 0;
  const bool label = scan_label_serial(pieces[0].substr(0, kScanTextCap), serial);
  if (label) require(serial > kScanSerialAbove && serial < kScanSerialBelow);
  for (size_t i = 1; i < pieces.size(); ++i) {
    int64_t low = 0, high = 0;
    ScanCode code;
    if (!parse_scan_line(pieces[i].substr(0, kScanLineCap), low, high, code)) continue;
    require(!code.board.empty() && code.board.size() <= kScanNameCap);
    if (label && low <= serial && serial <= high) return 0;
  }
  return 0;
}

inline int board_files_one_input(const uint8_t* data, size_t size) {
  if (size == 0 || size > kInputMax) return 0;
  BoardDefaults defaults;
  const int index = data[0] % kBoardDefaultEntries;
  read_board_default_line(index, text_of(data + 1, size - 1), defaults);
  for (const BoardDefault& d : defaults.boards) require(d.batch.size() <= kBatchCap);
  return 0;
}

}  // namespace vorn::fuzz
