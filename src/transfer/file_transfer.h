// File transfer to the unit: the configuration, the program and any other
// file into the unit's file store, over the link in command-27 frames, as a
// datagram stream for the program over UDP, or line by line in sentences for
// units that take files only as text; and the parameter-file wash.
//
// Every transfer switches the unit's data output off while it runs and on
// again at its end, also after a failure; a failed program transfer clears
// the unit's writing state (27/19); the receiver's poll limit is back at its
// default after every transfer. Local files are only ever read. A link
// transfer that had to send a block again counts as done only when the
// unit's file, read back, is byte for byte the file sent.
#pragma once

#include <cstdint>
#include <string>

#include "link/unit_link.h"
#include "protocol/file_store_codec.h"

namespace vorn {

struct UnitSession;

// Modes of copy_file_to_unit.
constexpr int kCopyConfig = 0;
constexpr int kCopyProgram = 1;
constexpr int kCopyOther = 2;
constexpr int kCopyConfigTmp = 8;  // configuration, "tmp.cfu" as the fall-back name

// Results: 0 done, 1 the operator cancelled or the file was rejected, and
// the negative failures each operation names.
constexpr int kTransferDone = 0;
constexpr int kTransferCancelled = 1;
constexpr int kTransferFailed = -1;
constexpr int kStepwiseCannotOpen = -2;
constexpr int kStepwiseFailed = -3;

constexpr int kLinkBlockBytes = 192;                    // data per 27/26 block
constexpr int kStepwiseBlockBytes = 224;                // data per 27/6 block
constexpr int kDatagramBigBlock = 1024;                 // program stream, big blocks
constexpr int kDatagramSmallBlock = 224;                // program stream, small blocks
constexpr int kDatagramDataMax = kFileDatagramDataMax;  // largest data part of a datagram

// 1 when the file's first line begins with the configuration file magic.
int is_cfu_file(const std::string& path);
// Whether the text is a dotted address: four numbers 0..255 and nothing after.
bool dotted_address(const std::string& text);
// Reads the file as a configuration; when its unit address is a dotted
// address other than the default, says so and waits for a key. Answers 0.
int warn_non_default_ip(UnitSession& session, const std::string& path);

// The link transfer of one file under unit_name: 0 done, -1 failure (said),
// a unit's file that differs from the file sent included.
int send_file_to_unit(UnitSession& session, const std::string& path, const std::string& unit_name);
// Asks for a file and sends it by mode (kCopy...): 0, 1 or -1.
int copy_file_to_unit(UnitSession& session, int mode);
// The program as a datagram stream: 0, 1 cancelled, -1 failure.
int send_program_udp(UnitSession& session, int big_blocks);
// The older stepwise form of the program transfer: 0, -2, -3.
int send_program_stepwise(UnitSession& session, const std::string& path);
// The line-by-line transfer in sentences; asks for the file: 0, 1, -1.
int send_file_lines(UnitSession& session);
// The same for a file already chosen.
int send_lines_of(UnitSession& session, const std::string& path);
// Has the unit clean up its calibration parameter file: 0 or -1.
int wash_par_in_unit(UnitSession& session);

// One "PQDVFILE" datagram on a UDP endpoint with the next sequence number;
// answers length, or -1 when length exceeds kDatagramDataMax (nothing sent).
int udp_send_file_datagram(UnitLink& link, int endpoint, const uint8_t* data, int length);

// 1 when the program goes as a datagram stream (UDP link, software below
// 2100 or from 5100 on), 0 when in link frames.
int program_goes_as_stream(const UnitSession& session);
// The program transfer the link and the software call for: 0, 1 or -1.
int transfer_program(UnitSession& session);

}  // namespace vorn
