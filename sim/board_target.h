// The JTAG target of the simulator: a new processor board as the debugger
// sees it, with its memory, its registers, its run/stop state, and the
// initialisation program's behaviour on the mailbox: the memory test
// counter and the board measurements, burning the monitor, the flash files
// "run.bex" and "mru.cfu", and the EEPROM.
//
// The program moves one step each time the target is let run and stopped
// again, whatever the time between: the tool's pauses may be virtual. It
// runs only once register 109 was cleared after a reset, as the tool does
// after loading it.
//
// Fault switches: a data bus line that does not hold (the memory test
// fails), a program that never counts, a burn that stalls, a short flash
// write.
//
// The burn copies the monitor from the address in parameter 1 (the file
// buffer at 0x600000, where a monitor linked at 0xFFF00000 lands when it is
// loaded 0x700000 higher: the addresses wrap at 4 GiB).
//
// Invariants: memory is kept in pages allocated on first write, at most
// kTargetPagesMax of them; a flash file or the monitor never holds more than
// what lies between its source address and the end of the file buffer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn::sim {

constexpr uint32_t kTargetPageSize = 4096;
constexpr size_t kTargetPagesMax = 4096;  // 16 MiB written at most
constexpr uint32_t kTargetMemoryEnd = 0x08000000;
constexpr int kStateRegister = 109;

struct TargetFaults {
  bool data_bit_stuck = false;  // data line 5 reads 0
  bool never_runs = false;      // the memory test counter stays at 0
  bool burn_stalls = false;     // the burn never reaches its end state
  bool short_write = false;     // a flash write stores 100 bytes less
};

class BoardTarget {
 public:
  bool read(uint32_t address, uint8_t* out, uint32_t length) const;
  bool write(uint32_t address, const uint8_t* data, uint32_t length);
  uint32_t read_word(uint32_t address) const;
  void write_word(uint32_t address, uint32_t value);
  uint32_t read_register(int number) const;
  void write_register(int number, uint32_t value);
  void reset();
  void set_up(const std::string& line) { setup_lines_.push_back(line); }
  void run() { running_ = true; }
  void stop();

  bool running() const { return running_; }
  TargetFaults faults;
  // What the program wrote: the monitor burnt, the flash files, the EEPROM words.
  std::vector<uint8_t> monitor;
  std::map<std::string, std::vector<uint8_t>> flash_files;
  std::map<uint32_t, uint32_t> eeprom;
  const std::vector<std::string>& setup_lines() const { return setup_lines_; }
  int cycles() const { return cycles_; }

 private:
  using Page = std::array<uint8_t, kTargetPageSize>;
  void program_step();
  void measure();
  void burn_step();
  void file_step(const std::string& name);
  void eeprom_step();
  std::vector<uint8_t> copy_out(uint32_t address, uint32_t length) const;

  std::unordered_map<uint32_t, std::unique_ptr<Page>> pages_;
  std::map<int, uint32_t> registers_;
  std::vector<std::string> setup_lines_;
  bool running_ = false;
  bool armed_ = false;  // the initialisation program was started
  uint32_t counter_ = 0;
  int burn_cycles_ = 0;
  int cycles_ = 0;
};

}  // namespace vorn::sim
