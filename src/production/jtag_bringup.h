// The bring-up of a new processor board through the JTAG debugger: the
// memory bus test, the initialisation program and its board measurements,
// burning the boot monitor, writing the unit program and the default
// configuration into the board's flash files and the board's identity into
// its EEPROM, all through the mailbox the initialisation program serves.
//
// Kept true: every debugger failure is shown with the probe's own text and
// recorded in "bdidone.txt", and the first debugger access that fails (a
// debugger that stops answering) ends the bring-up at once; no image reaches the target unless the whole
// file was checked first; the board defaults file advances to the next
// serial number only when nothing failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/unit_session.h"

namespace vorn {

// The mailbox the initialisation program serves.
constexpr uint32_t kMailCommand = 0x5F0000;
constexpr uint32_t kMailParam1 = 0x5F0004;
constexpr uint32_t kMailParam2 = 0x5F0008;
constexpr uint32_t kMailParam3 = 0x5F000C;
constexpr uint32_t kMailResult0 = 0x5F0010;  // burn: sector; files: close result
constexpr uint32_t kMailResult1 = 0x5F0014;  // files: bytes written
constexpr uint32_t kMailResult2 = 0x5F0018;  // files: open result
constexpr uint32_t kMailResult3 = 0x5F001C;  // burn: state
constexpr uint32_t kMailResult4 = 0x5F0020;
constexpr uint32_t kMailCpld = 0x5F0040;
constexpr uint32_t kMailI2c = 0x5F0044;
constexpr uint32_t kMailFileSystem = 0x5F0048;
constexpr uint32_t kMailMemTestAddress = 0x5F0050;
constexpr uint32_t kMailMemTestCounter = 0x5F0054;
constexpr uint32_t kMailMeasures = 0x5F0100;  // eight words
constexpr int kMeasureCount = 8;

// Mailbox commands.
constexpr uint32_t kMailBurnMonitor = 1234;
constexpr uint32_t kMailFlashProgram = 4567;
constexpr uint32_t kMailFlashConfig = 8910;
constexpr uint32_t kMailEeprom = 1112;
// Sub-commands of the file commands (parameter 2).
constexpr uint32_t kFileOpen = 1;
constexpr uint32_t kFileWrite = 2;
constexpr uint32_t kFileClose = 3;
// Burn states (result word 3).
constexpr uint32_t kBurnErasing = 80;
constexpr uint32_t kBurnWriting = 81;
constexpr uint32_t kBurnLocking = 82;
constexpr uint32_t kBurnErasing2 = 83;
constexpr uint32_t kBurnDone = 99;

// Where the images go.
constexpr uint32_t kMonitorOffset = 0x700000;
constexpr uint32_t kFileBuffer = 0x600000;
constexpr int kStateRegister = 109;  // cleared before the initialisation program runs

// The initialisation program runs when its memory test counter is in this window.
constexpr uint32_t kCounterRunningMin = 3;
constexpr uint32_t kCounterRunningMax = 69;
inline bool init_program_running(uint32_t counter) {
  return counter >= kCounterRunningMin && counter <= kCounterRunningMax;
}

// One EEPROM write of the bring-up.
struct EepromWrite {
  uint32_t offset;
  uint32_t first;
  uint32_t second;
  bool sensor_block;  // one of the default sensor configuration's words
  const char* message;
};
// The EEPROM writes for the board under test, in order; now is the time
// written as the board's birth date.
std::vector<EepromWrite> eeprom_writes(const CpuBoardRecord& board, int64_t now);

// The target set-up list of the processor boards.
ProbeSetup board_setup();

// The debugger probe of the session, made for the debugger's address on first use.
DebugProbe& session_probe(UnitSession& session);

// Shows the probe's text for code, pauses and records it in "bdidone.txt". Answers -1.
int bdi_error(UnitSession& session, int code);
// Opens the connection to the debugger: up to three tries half a second
// apart (a one-client debugger may not yet have let the last connection
// go). 0 or the probe's error code.
int connect_debugger(UnitSession& session);
// Reads the operator's key after a step with errors: true when it is "c"
// (go on), and the step is then kept in session.production.overrides.
bool operator_goes_on(UnitSession& session, const char* step);
// Opens the connection, resets the target and lets it run; answers the run result.
int bdi_restart_target(UnitSession& session);
// The whole bring-up of the board in session.production.cpu (kind 7, 8 or
// 9): 0 everything written, a positive count of write errors, -1 stopped
// after errors or a debugger error, -2 the target set-up failed, -3 the
// initialisation program could not be loaded, -4 it does not run.
int jtag_bringup(UnitSession& session, int kind);

// The local file the bring-up reads or writes (the working directory's).
std::string bench_file(const UnitSession& session, const std::string& name);

}  // namespace vorn
