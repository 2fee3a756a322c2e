// The payloads the simulated unit answers with: its identity, the four pages
// of its information record (laid out for its software version), event log
// blocks, the hardware error vector, saved data, status items and the
// welcome datagram that answers a discovery. The unit frames them with the
// project's frame building (sim_unit.cpp); this file only lays out bytes.
//
// Numbers are written most significant byte first. Every payload stays
// within the 249 bytes of one frame; values wider than their field are
// clamped, never wrapped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "description.h"
#include "protocol/bytes.h"

namespace vorn::sim {

using Bytes = std::vector<uint8_t>;

// v rounded and held within -32768..32767, as the 16 bits a writer takes.
uint16_t clamped_s16(double v);

// What changes while the unit runs, as the records report it.
struct LiveValues {
  uint32_t status_word = 0;
  int64_t unit_time = 0;
  uint32_t run_time = 0;
  uint32_t starts = 0;
  int aux_address = 0;
};

// Sub-codes of the information pages, kept with the reader's names.
constexpr int kPageAnnotation = 0x84;
constexpr int kPageVesselInfo = 0x85;
constexpr int kPageUnitText = 0x86;
constexpr int kPageRecord = 0x87;

// The "I" answer: the identity text and its zero.
Bytes identity_payload(const UnitDescription& d);
// 0x20, the page, then the page's data; empty for a page the unit lacks.
Bytes page_payload(const UnitDescription& d, int page, const LiveValues& live);
// The page-0x87 record alone, in the unit's own layout.
Bytes info_record(const UnitDescription& d, const LiveValues& live);
// 0x20, the block, then the entries first..first+15 of the list (8 bytes each).
Bytes event_block_payload(int block, const std::vector<Event>& entries, int part);
// 0x20, the sub-code, then the words.
Bytes word_block_payload(int sub, const uint32_t* words, int count);
// 9, the item, the 32-bit value: the answer to a status item and, with item
// 0, the unasked status message.
Bytes status_payload(int item, uint32_t value);
// The welcome datagram's payload in the unit's announce format: code 8 with
// length 20 (serial at payload 15), or code 7 with length 35 (serial at 27).
Bytes welcome_payload(const UnitDescription& d, const LiveValues& live);

// Offsets of the serial number in the two welcome payloads.
constexpr int kWelcomeSerialOffset20 = 15;
constexpr int kWelcomeSerialOffset35 = 27;

}  // namespace vorn::sim
