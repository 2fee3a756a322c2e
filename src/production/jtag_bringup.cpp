// The JTAG bring-up of a new processor board (see jtag_bringup.h). "Run the
// target for t ms" means: let it run, pause t ms, stop it; the initialisation
// program works on the mailbox while it runs.
#include "production/jtag_bringup.h"

#include <filesystem>

#include "console/file_helpers.h"
#include "console/number_text.h"
#include "link/link_trace.h"
#include "platform/gdb_probe.h"
#include "production/board_tests.h"
#include "production/image_files.h"
#include "session/paths.h"

namespace vorn {

namespace {

// The initialisation program's S-record file, loaded at offset 0; the configuration file is
// flashed as "mru.cfu"; bdi_error records each failure in the done file.
constexpr const char* kInitProgram = "ScxInit.mot";
constexpr const char* kConfigFile = "mb.cfu";
constexpr const char* kDoneFile = "bdidone.txt";

constexpr int kConnectPauseMs = 100;
// A one-client debugger takes a new connection only once it has seen the
// last one closed; a reconnect right after a close may find it still busy.
constexpr int kConnectTries = 3;
// With three tries, a connection waits at most two retry pauses, 1 s in all, before
// connect_debugger gives up with the probe's last code.
constexpr int kConnectRetryMs = 500;
// bdi_error leaves the debugger's text on screen for 3 s before the bring-up goes on.
constexpr int kErrorPauseMs = 3000;
// bdi_restart_target pauses 1 s before connecting, and 300 ms after the reset and again after the
// run.
constexpr int kRestartPauseMs = 1000;
constexpr int kRestartStepMs = 300;
// load_init_program tries the whole load twice at most.
constexpr int kLoadTries = 2;
// init_program_runs gives the program up to ten runs of 300 ms, about 3 s of run time, to show a
// counter in its running window.
constexpr int kRunTries = 10;
constexpr int kRunTryMs = 300;
// After a reload, the program runs 3 s before the flash file commands are mailed.
constexpr int kAfterReloadRunMs = 3000;
// The open and close steps of flash_file each run the target this long.
constexpr int kFileStepMs = 1000;
constexpr int kProgramWriteMs = 18000;  // the unit program takes this long to flash
constexpr int kConfigWriteMs = 3000;
constexpr int kEepromWriteMs = 1000;
// burn_monitor makes one pass per calendar second, so the burn is given at most 180 passes.
constexpr int kBurnLimitS = 180;
// check_board stops at the first pass with no errors once 7 s have passed, and at the first pass
// after 15 s in any case.
constexpr int kCheckMinMs = 7000;   // a clean board is judged after this long
constexpr int kCheckMaxMs = 15000;  // a board with errors is given this long to settle
// run_to_next_second polls every 10 ms, at most 110 times, so one measuring or burning pass runs
// the target for at most about 1.1 s.
constexpr int kSecondStepMs = 10;   // the wait for the next calendar second polls this often
constexpr int kSecondWaitMaxMs = 1100;
constexpr int kSetupParam1 = 100;
constexpr int kSetupParam2 = 2560;
// The address bus test covers addresses 0x4 up to 0x04000000, all inside the 128 MiB memory map.
constexpr int kFirstBusBit = 2;  // address lines 0 and 1 select bytes in a word
constexpr int kLastBusBit = 26;
// The data bus test walks a single one bit through all 32 data lines at one word address.
constexpr int kDataBits = 32;
constexpr uint32_t kDataTestAddress = 0x1234;
constexpr uint32_t kDataGuardAddress = 0x1238;  // driven to 0 so that the bus does not hold the value
// Complemented after every step: bit 0 gets 0xA5E78FD3, bit 1 gets 0x5A18702C, bit 2 gets the seed
// again.
constexpr uint32_t kPatternSeed = 0xA5E78FD3;
// Read between the pattern write and its read-back; the value read is not looked at.
constexpr uint32_t kPatternGuardAddress = 0xC;
// Written before the program runs; measure_once counts a device as faulty when any bit of its mask
// is still set.
constexpr uint32_t kI2cAllFaults = 0xFFF;  // the program clears the bits of what it found working
constexpr uint32_t kI2cAdFault = 0x3;
constexpr uint32_t kI2cRtcFault = 0x30;
constexpr uint32_t kI2cEepromFault = 0x300;
// Parameter 2 of the burn command.
constexpr uint32_t kMonitorBurnParam = 49;
// The monitor's flash size from its S-record file: 56 characters of text
// carry 20 bytes, plus room for the last sector's header.
constexpr long kMonitorTextPerChunk = 56;
// Worked example: 56,000 characters of S-record text give 56000 * 20 / 56 = 20,000 bytes, plus 128
// makes 20,128 as the burn length.
constexpr long kMonitorBytesPerChunk = 20;
constexpr long kMonitorSizeSlack = 128;
// burn_monitor reads this many words from kMailResult0 on each pass; word 0 is the sector, word 3
// the burn state.
constexpr int kProbeReaders = 5;  // result words read during the burn

// Monitor parameter block written before burning.
constexpr uint32_t kMonitorBlock = 0x600014;

// References and tolerances of the eight measurements (millivolts, and
// thousandths of a degree for the temperature).
constexpr int kMeasureRef[kMeasureCount] = {1500, 1800, 2500, 3300, 5100, 13600, -14000, 30000};
// A measurement is bad when it differs from its reference by more than its tolerance: 1500 ± 200
// accepts 1300 to 1700 mV, and the temperature 30000 ± 15000 accepts 15 to 45 degrees.
constexpr int kMeasureTol[kMeasureCount] = {200, 200, 200, 200, 200, 800, 800, 15000};
// Shown values are divided by this, so 1500 prints as 1.50.
constexpr double kMilli = 1000.0;

// Prints a text that may hold names from outside (file names) as data.
void print_plain(UnitSession& s, const std::string& text) { console_puts_plain(s.con, text.c_str()); }

// The board kind's name, code and EEPROM words.
struct KindRow {
  // Matched by kind_row against the kind handed to jtag_bringup.
  int kind;
  const char* name;
  // Goes into the EEPROM identity word, shifted by 16 bits.
  int code;
  // Written as the second word at EEPROM offset 8.
  uint32_t config_word;
  // Written as the first word at EEPROM offset 16.
  uint32_t product_word;
  // One sensor code per rate sensor, in the order of kRateNumbers.
  uint16_t rate_codes[3];
  // One code shared by all three accelerometers.
  uint16_t acce_code;
};
constexpr KindRow kKinds[] = {
    {7, "SC7", 99, 0x760F0000, 20001, {240, 240, 240}, 650},
    {8, "SC8", 95, 0x76190000, 50001, {132, 133, 134}, 777},
    {9, "SC9", 94, 0x61210000, 40001, {246, 246, 246}, 246},
};
// Linear search; a kind missing from the table falls back to the first row (SC7) instead of
// failing.
const KindRow& kind_row(int kind) {
  for (const KindRow& r : kKinds)
    if (r.kind == kind) return r;
  return kKinds[0];
}

// Identity word = base + code * 0x10000 + version * 0x100 + revision; for SC8 (code 95 = 0x5F),
// version 1 and revision 2 it is 0xDB5F0102.
constexpr uint32_t kEepromIdentityBase = 0xDB000000;
constexpr uint32_t kEepromConfigCounter = 376324;
// The sensor block goes out in 8-byte writes, so 40 bytes at offset 32 make five writes, at
// offsets 32, 40, 48, 56 and 64.
constexpr uint32_t kSensorBlockBytes = 40;
constexpr uint32_t kSensorBlockOffset = 32;
// The start counter and the run time are both written as zero, 8 bytes apart.
constexpr uint32_t kStartsOffset = 1024;
constexpr uint32_t kRunTimeOffset = 1032;
constexpr uint32_t kRateNumbers[3] = {10, 11, 12};
constexpr uint32_t kAcceNumbers[3] = {20, 21, 22};

// Big-endian, and only the low 16 bits are kept: 0x12345 gives 0x23, 0x45.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
// Big-endian four bytes, high half first: 0x0000000A gives 00 00 00 0A.
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v);
}

// The default sensor block: two zero bytes, then code and number of the
// three rate sensors and the three accelerometers, zero up to 40 bytes.
std::vector<uint8_t> sensor_block(const KindRow& row) {
  // Layout: 2 zero bytes, then 3 * (2 + 4) bytes of rate sensors and 3 * (2 + 4) of
  // accelerometers, 38 bytes before the padding.
  std::vector<uint8_t> b(2, 0);
  for (int i = 0; i < 3; ++i) {
    put16(b, row.rate_codes[i]);
    put32(b, kRateNumbers[i]);
  }
  for (int i = 0; i < 3; ++i) {
    put16(b, row.acce_code);
    put32(b, kAcceNumbers[i]);
  }
  // Pads the 38 bytes with zeros to 40, a whole number of 8-byte writes.
  b.resize(kSensorBlockBytes, 0);
  return b;
}

// The inverse of put32; i + 3 must lie inside b, which holds for i up to 36 in the 40-byte block.
uint32_t word_at(const std::vector<uint8_t>& b, size_t i) {
  return uint32_t{b[i]} << 24 | uint32_t{b[i + 1]} << 16 | uint32_t{b[i + 2]} << 8 | b[i + 3];
}

// The bring-up's run on one board.
class Bringup {
 public:
  // row_ refers to an entry of the static table, so it lives longer than the Bringup; the probe is
  // the session's, shared by every bring-up.
  Bringup(UnitSession& s, int kind) : s_(s), probe_(session_probe(s)), row_(kind_row(kind)) {}
  int run();

 private:
  Console& con() { return s_.con; }
  void pause(int ms) { pause_ms(*s_.link, ms); }
  // The first failed debugger access is kept; every later access is skipped,
  // and the step that sees it ends the bring-up with the debugger's error.
  void note(int code) {
    // A later error never replaces the first, so the report names the access that first failed.
    if (failed_ == 0) failed_ = code;
  }
  // Shows and records the kept code; answers -1.
  int debugger_failed() { return bdi_error(s_, failed_); }
  void write(uint32_t address, uint32_t value) {
    if (failed_ == 0) note(probe_.write_word(address, value));
  }
  // Answers 0 when the read was skipped or failed, so callers test failed_ before trusting the
  // value.
  uint32_t read(uint32_t address) {
    uint32_t v = 0;
    if (failed_ == 0) note(probe_.read_word(address, v));
    return v;
  }
  uint32_t read_state() {
    uint32_t v = 0;
    if (failed_ == 0) note(probe_.read_register(kStateRegister, v));
    return v;
  }
  // Each stage runs only if nothing failed before it: a failed run gets neither the pause nor the
  // stop.
  void run_for(int ms) {
    if (failed_ != 0) return;
    note(probe_.run());
    if (failed_ == 0) pause(ms);
    if (failed_ == 0) note(probe_.stop());
  }
  void run_to_next_second();
  bool go_on_after_errors(const char* step);
  int connect_and_set_up();
  bool data_bus_test();
  bool address_bus_test();
  bool pattern_test();
  int load_init_program();
  int load_srecords(const std::string& name, uint32_t offset);
  bool init_program_runs();
  int check_board();
  int measure_once();
  int burn_monitor();
  int reload_init_program();
  int flash_file(const std::string& local, const char* target, uint32_t command, int write_ms,
                 const char* load_prefix);
  int write_eeprom();
  void advance_board_defaults();
  // The three parameters go first and the command word last; write_eeprom later reads the command
  // word back and takes 0 as done.
  void mail(uint32_t command, uint32_t p1, uint32_t p2, uint32_t p3) {
    write(kMailParam1, p1);
    write(kMailParam2, p2);
    write(kMailParam3, p3);
    write(kMailCommand, command);
  }

  UnitSession& s_;
  DebugProbe& probe_;
  const KindRow& row_;
  // Defaults to 0 up to 128 MiB; every image is checked against it before it is loaded.
  TargetMemoryMap map_;
  int failed_ = 0;
};

// Lets the target run until the calendar second changes, or 1100 ms at most: a start at x.95 s
// runs about 50 ms. So passes that call it are lined up with calendar seconds.
void Bringup::run_to_next_second() {
  if (failed_ != 0) return;
  note(probe_.run());
  // Taken after the run has started, so the wait ends at the first second boundary the target has
  // run through.
  const int64_t second = s_.clock->calendar_seconds();
  for (int waited = 0; failed_ == 0 && waited < kSecondWaitMaxMs &&
                       s_.clock->calendar_seconds() == second;
       waited += kSecondStepMs)
    pause(kSecondStepMs);
  if (failed_ == 0) note(probe_.stop());
}

// The operator's choice after a test with errors; going on ("c") is kept
// as an override of that step.
bool Bringup::go_on_after_errors(const char* step) {
  // The operator's key decides: "c" goes on and records the step as overridden; any other key
  // stops.
  console_print(con(), "\n .. errors:(");
  return operator_goes_on(s_, step);
}

int Bringup::connect_and_set_up() {
  // Connects with retries, then resets and sets up the target with board_setup; any failing code
  // is shown once, and run turns a nonzero answer into -2.
  int code = connect_debugger(s_);
  if (code == 0) {
    pause(kConnectPauseMs);
    probe_.reset_target();
    pause(kConnectPauseMs);
    code = probe_.set_up(board_setup());
  }
  if (code != 0) bdi_error(s_, code);
  return code;
}

bool Bringup::data_bus_test() {
  int errors = 0;
  for (int bit = 0; bit < kDataBits && failed_ == 0; ++bit) {
    const uint32_t set = uint32_t{1} << bit;
    write(kDataTestAddress, set);
    write(kDataGuardAddress, 0);
    const uint32_t got = read(kDataTestAddress);
    // A read made useless by a debugger failure is not reported as a data bit error.
    if (got == set || failed_ != 0) continue;
    console_print(con(), "\nData Bit %2d error: set %08x,  get %08x", bit, set, got);
    ++errors;
  }
  // On a debugger failure the test answers false, but run checks failed_ first and reports the
  // debugger's error, not a memory error.
  if (failed_ != 0) return false;
  return errors == 0 || go_on_after_errors("memory test (data bus)");
}

bool Bringup::address_bus_test() {
  int errors = 0;
  // Every address is written before any is read back, so a write that lands on another line's
  // address shows up as a wrong value there.
  for (int bit = kFirstBusBit; bit <= kLastBusBit; ++bit)
    write(uint32_t{1} << bit, uint32_t{1} << bit);
  // The writes skip themselves after a failure; this loop also stops reading at the first one.
  for (int bit = kFirstBusBit; bit <= kLastBusBit && failed_ == 0; ++bit) {
    const uint32_t address = uint32_t{1} << bit;
    const uint32_t got = read(address);
    if (got == address || failed_ != 0) continue;
    console_print(con(), "\nAdress %2d error: set %08x,  get %08x, at %08x", bit, address, got,
                  address);
    ++errors;
  }
  if (failed_ != 0) return false;
  return errors == 0 || go_on_after_errors("memory test (address bus)");
}

bool Bringup::pattern_test() {
  int errors = 0;
  uint32_t pattern = kPatternSeed;
  // The complemented pattern makes neighbouring addresses hold opposite bits, so a stuck or
  // shorted line changes the value read back.
  for (int bit = 0; bit <= kLastBusBit && failed_ == 0; ++bit, pattern = ~pattern) {
    const uint32_t address = uint32_t{1} << bit;
    write(address, pattern);
    read(kPatternGuardAddress);
    const uint32_t got = read(address);
    if (got == pattern || failed_ != 0) continue;
    console_print(con(), "\nAdress %2d error: set %08x,  get %08x, at %08x", bit, pattern, got,
                  address);
    ++errors;
  }
  if (failed_ != 0) return false;
  return errors == 0 || go_on_after_errors("memory test (pattern)");
}

// Parses the whole file before anything is written; a file that does not
// check out is reported as the debugger's errors are.
int Bringup::load_srecords(const std::string& name, uint32_t offset) {
  // The file is parsed in full before the probe sees any of it; a bad file answers -1, which
  // bdi_error shows as "bad image file".
  ProbeImage image;
  std::string error;
  if (load_srecord_file(bench_file(s_, name), offset, map_, image, error) != kImageOk) {
    console_print(con(), "\n");
    print_plain(s_, name + ": " + error);
    return -1;
  }
  return probe_.load_image(image, 0);
}

int Bringup::load_init_program() {
  int code = -1;
  // Starting from -1 makes at least one try; the loop stops at the first load that answers 0.
  for (int i = 0; i < kLoadTries && code != 0; ++i) code = load_srecords(kInitProgram, 0);
  return code;
}

bool Bringup::init_program_runs() {
  // Each pass runs the program 300 ms and prints its counter; a counter between 3 and 69 means it
  // is running.
  for (int i = 0; i < kRunTries && failed_ == 0; ++i) {
    run_for(kRunTryMs);
    read(kMailMemTestAddress);
    const uint32_t counter = read(kMailMemTestCounter);
    if (failed_ != 0) break;
    console_print(con(), " %d", static_cast<int>(counter));
    if (init_program_running(counter)) return true;
  }
  return false;
}

// One second of the voltage check; answers the bad items.
int Bringup::measure_once() {
  // One calendar second of run, then a snapshot of the mailbox: CPLD version, I2C faults, file
  // system, memory test and the eight measurements.
  run_to_next_second();
  read_state();
  CpuBoardRecord& cpu = s_.production.cpu;
  cpu.cpld_version = static_cast<int>(read(kMailCpld));
  const uint32_t i2c = read(kMailI2c);
  const uint32_t fs = read(kMailFileSystem);
  const uint32_t mem_address = read(kMailMemTestAddress);
  const uint32_t mem_counter = read(kMailMemTestCounter);
  int errors = 0;
  // Read as signed values, so a word holding -14000 stays negative.
  for (int i = 0; i < kMeasureCount; ++i)
    cpu.voltages[i] = static_cast<int32_t>(read(kMailMeasures + 4 * i));
  // After a debugger failure the count is meaningless; check_board tests failed_ before using it.
  if (failed_ != 0) return 0;
  console_print_at(con(), 1, 7, "volt:");
  for (int i = 0; i < kMeasureCount; ++i) {
    const int diff = cpu.voltages[i] - kMeasureRef[i];
    const bool bad = diff > kMeasureTol[i] || diff < -kMeasureTol[i];
    errors += bad;
    console_print(con(), i + 1 < kMeasureCount ? "%s %8.2f^0" : "%s %8.2f C^0", bad ? "^5" : "",
                  cpu.voltages[i] / kMilli);
  }
  const bool ad = i2c & kI2cAdFault, rtc = i2c & kI2cRtcFault, ee = i2c & kI2cEepromFault;
  // Each bad measurement, each faulty I2C device and a nonzero file system word count once, so at
  // most 8 + 3 + 1 = 12.
  errors += ad + rtc + ee + (fs != 0);
  console_print_at(con(), 1, 9, "IIC : %s%s%s", ad ? " AD bad     " : " AD OK      ",
                   rtc ? " RTC bad    " : " RTC OK     ", ee ? " EEPROM bad " : " EEPROM OK  ");
  console_print(con(), "\nCPLD version: %d     ", cpu.cpld_version);
  console_print(con(), "\nFile system : %s", fs != 0 ? "BAD" : "OK ");
  console_print(con(), "\nMemory Test : %08lx     %ld", static_cast<unsigned long>(mem_address),
                static_cast<long>(mem_counter));
  return errors;
}

int Bringup::check_board() {
  console_print_at(con(), 1, 5, "check voltages...                         \n");
  console_print(con(),
                "ref :     1.50     1.80     2.50     3.30     5.10    13.60   -14.00    30.00 C\n");
  // The monotonic clock bounds the check; the calendar clock only lines up the passes.
  const int64_t start = s_.clock->monotonic_ms();
  int errors = 0;
  for (;;) {
    errors = measure_once();
    if (failed_ != 0) return 0;
    const int64_t elapsed = s_.clock->monotonic_ms() - start;
    // With no errors at 7.2 s the loop stops there; errors that stay stop it at the first pass
    // past 15 s, answering that pass's count.
    if (elapsed >= kCheckMaxMs || (elapsed >= kCheckMinMs && errors == 0)) break;
  }
  return errors;
}

int Bringup::burn_monitor() {
  // The monitor file comes from the production options and is looked up in the bench working
  // directory.
  const std::string& monitor = s_.production.options.monitor_file;
  console_print(con(), "load monitor program... ");
  print_plain(s_, monitor + "\n");
  std::string text;
  // The raw text is read only to estimate the burn size; load_srecords reads and checks the file
  // again.
  read_image_bytes(bench_file(s_, monitor), text);
  // Adding kMonitorOffset modulo 2^32 lands the monitor in the file buffer, where the burn command
  // reads it.
  if (const int code = load_srecords(monitor, kMonitorOffset)) return bdi_error(s_, code);
  // The parameter block at 0x600014; the fourth word is the current calendar time.
  const uint32_t block[] = {5, 0xBE0FFFFF, 0xFFFFFFFF,
                            static_cast<uint32_t>(s_.clock->calendar_seconds()), 0xFFFFFFFF};
  for (uint32_t i = 0; i < 5; ++i) write(kMonitorBlock + 4 * i, block[i]);
  const long size = static_cast<long>(text.size()) * kMonitorBytesPerChunk / kMonitorTextPerChunk +
                    kMonitorSizeSlack;
  // Result words 0 to 3 are preset to 1 to 4; a state word of 4 matches no burn state, so passes
  // show "no answer" until the program writes its own state.
  for (uint32_t i = 0; i < 4; ++i) write(kMailResult0 + 4 * i, i + 1);
  // The burn reads its image from the file buffer, with the estimated size as parameter 3.
  mail(kMailBurnMonitor, kFileBuffer, kMonitorBurnParam, static_cast<uint32_t>(size));
  console_print(con(), "start programming...\n");
  for (int second = 0; second < kBurnLimitS; ++second) {
    run_to_next_second();
    read_state();
    uint32_t words[kProbeReaders] = {};
    for (int i = 0; i < kProbeReaders; ++i) words[i] = read(kMailResult0 + 4 * i);
    if (failed_ != 0) return debugger_failed();
    const int sector = static_cast<int>(words[0]);
    switch (words[3]) {
      case kBurnErasing: case kBurnErasing2:
        console_print(con(), "erase sector %d      \r", sector);
        break;
      case kBurnWriting:
        console_print(con(), "burn monitor         \r");
        break;
      case kBurnLocking:
        console_print(con(), "lock sector %d       \r", sector);
        break;
      case kBurnDone:
        console_print(con(), "\nburn OK\n");
        // 0 is answered only once the program reports the burn done.
        return 0;
      default:
        console_print(con(), "no answer            \r");
    }
  }
  // After 180 passes without done, the operator acknowledges and 1 is answered; run counts it as
  // an error and skips the flash steps.
  console_print(con(), "\nburn NOT OK, aborting\n");
  key_wait(con());
  return 1;
}

int Bringup::reload_init_program() {
  console_print(con(), "re-load SCx Init Program...\n");
  // Same order as the first load: reset, set up, load, clear the state register and read it back,
  // then run 3 s; the first failing code goes to bdi_error.
  probe_.reset_target();
  int code = probe_.set_up(board_setup());
  if (code == 0) code = load_init_program();
  if (code == 0) code = probe_.write_register(kStateRegister, 0);
  uint32_t state = 0;
  if (code == 0) code = probe_.read_register(kStateRegister, state);
  if (code != 0) return bdi_error(s_, code);
  console_print(con(), "restart SCx Init Program...\n");
  run_for(kAfterReloadRunMs);
  return 0;
}

// Loads a local file into the file buffer and has the program write it into
// the board's flash file: open, write, close. Answers the errors counted, or
// -1 on a debugger error.
int Bringup::flash_file(const std::string& local, const char* target, uint32_t command,
                        int write_ms, const char* load_prefix) {
  print_plain(s_, load_prefix + local + "..\n");
  ProbeImage image;
  std::string error;
  // The binary is checked against the memory map and placed at the file buffer before it is
  // loaded; a bad file is reported as "bad image file".
  if (load_binary_file(bench_file(s_, local), kFileBuffer, map_, image, error) != kImageOk) {
    print_plain(s_, local + ": " + error);
    return bdi_error(s_, -1);
  }
  if (const int code = probe_.load_image(image, 0)) return bdi_error(s_, code);
  // The same length is passed with the open, write and close commands.
  const uint32_t length = static_cast<uint32_t>(image_size(image));
  int errors = 0;
  mail(command, 0, kFileOpen, length);
  console_print(con(), "write ");
  print_plain(s_, local);
  console_print(con(), " to flash file %s..\n", target);
  run_for(kFileStepMs);
  const uint32_t opened = read(kMailResult2);
  if (failed_ != 0) return debugger_failed();
  // A failed open is counted, but the write and close are still mailed.
  if (opened == 0) {
    console_print(con(), "ERROR : could not open %s on target\n", target);
    ++errors;
  }
  mail(command, 0, kFileWrite, length);
  run_for(write_ms);
  const uint32_t written = read(kMailResult1);
  if (failed_ != 0) return debugger_failed();
  console_print(con(), "%d bytes written\n", static_cast<int>(written));
  if (written != length) {  // a short write leaves a damaged file on the board
    console_print(con(), "ERROR : short write of %s, %u of %u bytes\n", target, written, length);
    ++errors;
  }
  mail(command, 0, kFileClose, length);
  run_for(kFileStepMs);
  // The close result is good only when it is 0; the open result is good only when it is nonzero.
  const uint32_t closed = read(kMailResult0);
  if (failed_ != 0) return debugger_failed();
  if (closed != 0) {
    console_print(con(), "ERROR : could not close %s on target\n", target);
    ++errors;
  }
  // 0 to 3 errors counted, or -1 on a debugger or image error.
  return errors;
}

int Bringup::write_eeprom() {
  int errors = 0;
  bool sensor_started = false;
  int block = 0;
  // Eleven writes in all, six fixed and five sensor words, each mailed and run 1 s.
  for (const EepromWrite& w : eeprom_writes(s_.production.cpu, s_.clock->calendar_seconds())) {
    mail(kMailEeprom, w.offset, w.first, w.second);
    if (!w.sensor_block) {
      console_print(con(), "%s", w.message);
    } else {
      // The sensor message is printed once, then the block numbers 0 to 4 on the same line.
      if (!sensor_started) console_print(con(), "%s", w.message);
      sensor_started = true;
      console_print(con(), "%d ", block++);
    }
    run_for(kEepromWriteMs);
    const uint32_t command = read(kMailCommand);
    if (failed_ != 0) return debugger_failed();
    // The program clears the command word when it is done; any other value counts as a failed
    // write.
    if (command == 0) continue;
    console_print(con(), w.sensor_block ? "\nERROR : error on eeprom write"
                                        : "ERROR : error on eeprom write\n");
    ++errors;
  }
  console_print(con(), "\n");
  return errors;
}

void Bringup::advance_board_defaults() {
  const CpuBoardRecord& cpu = s_.production.cpu;
  // The defaults file is named from the board name and placed through site_path in the board
  // directory.
  const std::string path = site_path(s_.production.options.board_dir + cpu.name + "_brd.txt");
  // Moves the file on to the next serial number, keeping version, revision and batch.
  advance_defaults_file(path, cpu.serial + 1, cpu.version, cpu.revision, cpu.batch);
}

int Bringup::run() {
  // A failed connect or set-up has already been shown by connect_and_set_up.
  if (connect_and_set_up() != 0) return -2;
  console_print(con(), "\ntest target...");
  // Short-circuit order: a test runs only when the one before passed or the operator went on.
  const bool memory_passed = data_bus_test() && address_bus_test() && pattern_test();
  if (failed_ != 0) return debugger_failed();
  if (!memory_passed) return -1;
  console_print(con(), " OK :)");
  console_print(con(), "\nload SCx Init Program...");
  // The comma operator shows the error first, then answers -3.
  if (const int code = load_init_program()) return bdi_error(s_, code), -3;
  console_print(con(), "OK :)");
  // The state register is cleared and read back through the probe directly, so a failure here is
  // reported at once.
  uint32_t state = 1;
  int code = probe_.write_register(kStateRegister, 0);
  if (code == 0) code = probe_.read_register(kStateRegister, state);
  if (code != 0) return bdi_error(s_, code);
  // Mailbox prepared before the first run: measurement and command cleared, every I2C fault bit
  // set for the program to clear.
  write(kMailMeasures, 0);
  write(kMailCommand, 0);
  write(kMailI2c, kI2cAllFaults);
  const bool runs = init_program_runs();
  if (failed_ != 0) return debugger_failed();
  if (!runs) {
    console_print(con(), "\nSCx Init Program NOT running !");
    console_print(con(), "\n .. this is bad :(");
    if (!operator_goes_on(s_, "initialisation program not running")) return -4;
  }
  const int check_errors = check_board();
  if (failed_ != 0) return debugger_failed();
  if (check_errors != 0) {
    console_print(con(), "\ntest results NOT OK, aborting\n");
    if (!operator_goes_on(s_, "voltage check")) return -1;
  } else {
    console_print(con(), "\nTest results OK :}\n");
  }
  const int burn = burn_monitor();
  // A negative burn is a load or debugger error, already reported.
  if (burn < 0) return -1;
  int errors = burn;  // a burn that never finished counts as an error
  ProductionState& done = s_.production;
  done.monitor_burned = burn == 0;
  // The flash files and EEPROM are written only after the monitor burn finished.
  if (burn == 0) {
    if (reload_init_program() != 0) return -1;
    const int program = flash_file(s_.options->program_file, "run.bex", kMailFlashProgram,
                                   kProgramWriteMs, "load  ");
    if (program < 0) return -1;
    done.program_written = program == 0;
    const int config = flash_file(kConfigFile, "mru.cfu", kMailFlashConfig, kConfigWriteMs,
                                  "load ");
    if (config < 0) return -1;
    done.config_written = config == 0;
    const int eeprom = write_eeprom();
    done.eeprom_written = eeprom == 0;
    errors += program + config + eeprom;
  }
  // Any error, including a burn timeout or an overridden step's later failure, keeps the serial
  // number where it is.
  if (errors == 0) advance_board_defaults();
  console_print(con(), "restart MRU..\n");
  // The board is reset and let run at the end whether or not errors were counted.
  probe_.reset_target();
  probe_.run();
  return errors;
}

}  // namespace

std::vector<EepromWrite> eeprom_writes(const CpuBoardRecord& board, int64_t now) {
  const KindRow& row = kind_row(board.kind);
  // Version and revision are cut to 8 bits each: a version of 300 is written as 44.
  const uint32_t identity = kEepromIdentityBase + static_cast<uint32_t>(row.code) * 0x10000 +
                            static_cast<uint8_t>(board.version) * 0x100u +
                            static_cast<uint8_t>(board.revision);
  // Pairs of words at offsets 0, 8, 16, 24, 1024 and 1032, in this order.
  std::vector<EepromWrite> list = {
      {0, identity, static_cast<uint32_t>(board.serial), false,
       "write serial number to eeprom..\n"},
      {8, 0, row.config_word, false, "write config block to eeprom..\n"},
      {16, row.product_word, kEepromConfigCounter, false, "write config block to eeprom..\n"},
      {24, static_cast<uint32_t>(now), 0, false, "write config block to eeprom..\n"},
      {kStartsOffset, 0, 0, false, "write STARTS = 0 to eeprom..\n"},
      {kRunTimeOffset, 0, 0, false, "write ACCTIM = 0 to eeprom..\n"},
  };
  const std::vector<uint8_t> block = sensor_block(row);
  // Five entries, one for each 8 bytes of the 40-byte block, at offsets 32 to 64.
  for (uint32_t i = 0; i < kSensorBlockBytes; i += 8)
    list.push_back({kSensorBlockOffset + i, word_at(block, i), word_at(block, i + 4), true,
                    "write Sensor config to eeprom..  "});
  return list;
}

// The list is handed to the probe in this order; some entries name the same address (0x80000104,
// 0x80000100) with different values, so both the order and the repeats belong to the list.
ProbeSetup board_setup() {
  ProbeSetup setup;
  setup.param1 = kSetupParam1;
  setup.param2 = kSetupParam2;
  setup.entries = {
      {7, 0x0, 0x3002},
      {6, 0x137, 0x80000000},
      {4, 0x80000004, 0xFF00},
      {4, 0x80000008, 0xFFFF},
      {4, 0x80000300, 0x43800},
      {4, 0x8000000C, 0xFE00},
      {4, 0x80000010, 0xFEFF},
      {4, 0x80000304, 0x43800},
      {4, 0x80000024, 0xE000},
      {4, 0x80000028, 0xE001},
      {4, 0x80000310, 0x43800},
      {4, 0x80000054, 0x30001},
      {4, 0x80000318, 0x1000000},
      {4, 0x80000820, 0x7FFE0000},
      {4, 0x80000B00, 0x80000000},
      {4, 0x800001A0, 0xFB},
      {4, 0x800001A4, 0xFB},
      {4, 0x800001A8, 0xFB},
      {4, 0x800001AC, 0xFB},
      {4, 0x80000034, 0x1A},
      {4, 0x80000038, 0x8000000},
      {4, 0x80000204, 0x10000000},
      {4, 0x80000190, 0x4},
      {4, 0x80000108, 0x73722930},
      {4, 0x8000010C, 0x47770000},
      {4, 0x80000104, 0xF14F0F00},
      {4, 0x80000104, 0xF14F0F02},
      {4, 0x80000100, 0x40090000},
      {4, 0x80000100, 0x58D0000},
      {4, 0x80000104, 0xF14F0F02},
      {4, 0x80000104, 0xF14F0F04},
      {4, 0x80000104, 0xF14F0F04},
      {4, 0x80000104, 0xF14F0F04},
      {4, 0x80000100, 0x18D0000},
      {4, 0x80000104, 0x714F0F00},
      {6, 0x137, 0xF0000000},
      {4, 0x80000000, 0xF000F000},
  };
  return setup;
}

DebugProbe& session_probe(UnitSession& session) {
  // Made once and kept in the session, so every later call and every bring-up share the same probe
  // and connection.
  if (session.production.probe) return *session.production.probe;
  auto probe = std::make_shared<GdbProbe>();
  probe->tap = trace_tap(session.link->trace);  // the debugger's connection joins the link trace
  session.production.probe = probe;
  return *probe;
}

// An empty working directory leaves the name to site_path alone; std::filesystem's / answers the
// right side alone when it is an absolute path.
std::string bench_file(const UnitSession& session, const std::string& name) {
  const std::string& dir = session.production.options.work_dir;
  if (dir.empty()) return site_path(name);
  return (std::filesystem::path(dir) / site_path(name)).string();
}

int bdi_error(UnitSession& session, int code) {
  // Negative codes come from the image readers and are shown as "bad image file"; others get the
  // probe's own text.
  const std::string text = code < 0 ? "bad image file" : session_probe(session).error_text(code);
  console_print(session.con, "\n");
  console_puts_plain(session.con, text.c_str());
  pause_ms(*session.link, kErrorPauseMs);
  // Written as a replacement file and committed only when it opened; the answer is -1 either way.
  ReplaceFile done(bench_file(session, kDoneFile));
  if (done.is_open()) {
    done.write_text("error 3, " + text + "\n");
    done.commit();
  }
  return -1;
}

int connect_debugger(UnitSession& session) {
  DebugProbe& probe = session_probe(session);
  int code = probe.connect(session.production.options.bdi_address);
  // One first try and up to two more, each after a retry pause.
  for (int i = 1; i < kConnectTries && code != 0; ++i) {
    pause_ms(*session.link, kConnectRetryMs);
    code = probe.connect(session.production.options.bdi_address);
  }
  return code;
}

bool operator_goes_on(UnitSession& session, const char* step) {
  if (key_wait(session.con) != 'c') return false;
  session.production.overrides.push_back(step);
  return true;
}

// A connect failure is shown and answered as -1; otherwise the probe's run code is answered after
// the last pause.
int bdi_restart_target(UnitSession& session) {
  DebugProbe& probe = session_probe(session);
  pause_ms(*session.link, kRestartPauseMs);
  if (const int code = connect_debugger(session)) return bdi_error(session, code);
  probe.reset_target();
  pause_ms(*session.link, kRestartStepMs);
  const int code = probe.run();
  pause_ms(*session.link, kRestartStepMs);
  return code;
}

int jtag_bringup(UnitSession& session, int kind) {
  ProductionState& p = session.production;
  // Cleared first, so a bring-up that stops early leaves every step marked as not done.
  p.monitor_burned = p.program_written = p.config_written = p.eeprom_written = false;
  Bringup bringup(session, kind);
  return bringup.run();
}

}  // namespace vorn
