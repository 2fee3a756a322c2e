// The status view (main-menu key S): reads the unit's status items, event
// log, hardware error vector and saved data in one pass with a moving
// progress bar, then shows the status page, the newest entry of each event
// type ("System warnings"), on request all entries newest first ("Latest
// warnings") and the event type browser, and last offers to fetch the
// unit's system file into the unit directory.
//
// Kept true: the whole reading is cleared before each pass, so what was not
// read is empty; an event entry is stored only when all its 8 bytes are in
// the answer, and only up to the block's entry count; the vector and saved
// data take only the words the answer holds.
#pragma once

#include <array>
#include <cstdint>

#include "unit/event_texts.h"

namespace vorn {

struct UnitSession;
struct Console;
struct UnitConfig;

constexpr int kEventsPerBlockMax = 32;
constexpr int kImuEventBlocks = 20;
constexpr int kImuEventsPerBlock = 8;
constexpr int kEventsPerAnswer = 16;  // a block's first answer brings at most these
constexpr int kStatusItems = 5;       // 0 word, 1 hardware errors, 2 unused, 3 starts, 4 run time
constexpr int kHwVectorWords = 16;
constexpr int kSavedDataWords = 8;

struct EventEntry {
  uint32_t time = 0;  // calendar seconds; 0 marks an empty entry
  uint16_t code = 0;
  uint16_t number = 0;
};

struct EventLog {
  std::array<std::array<EventEntry, kEventsPerBlockMax>, kEventTypes> blocks{};
  int block_count = kEventTypes;
  int per_block = kEventsPerBlockMax;
};

// Everything one pass of the view reads; lives only for the view.
struct StatusReading {
  std::array<int64_t, kStatusItems> items{};  // -1: could not be read
  EventLog log;
  std::array<uint32_t, kHwVectorWords> hw_vector{};
  std::array<uint32_t, kSavedDataWords> saved{};
};

// 0 when the operator stopped the view, 1 after the last question.
int status_view(UnitSession& session, const UnitConfig& config);

// Reads the whole status into r (cleared first): 1 read (failed parts the
// operator chose to pass over stay empty), 0 the operator stopped.
int status_read(UnitSession& session, StatusReading& r);

// Stores the entries of one event block answer (payload of n bytes: 0x20,
// block, 8-byte entries) from entry first on; answers the entries in it.
int take_event_entries(const uint8_t* payload, int n, EventLog& log, int block, int first);
// Stores the whole 4-byte words of an answer (0x20, sub-code, words) into
// words[0..count-1]; answers how many.
int take_words(const uint8_t* payload, int n, uint32_t* words, int count);

void hw_error_list(Console& con, int64_t item, const std::array<uint32_t, kHwVectorWords>& vector);
void system_warnings_list(Console& con, const EventLog& log);
// All entries newest first, 23 lines a page; 0 when the operator ended it
// at a "more" question, 1 at its end.
int latest_warnings_list(Console& con, const EventLog& log);
void event_log_view(Console& con, const EventLog& log);

}  // namespace vorn
