// The simulator's JTAG target (see board_target.h).
#include "board_target.h"

#include <algorithm>

namespace vorn::sim {

namespace {

// Mailbox words of the target program: program_step reads the command word and dispatches, the
// steps read parameters and answer in result words.
constexpr uint32_t kMailCommand = 0x5F0000;
constexpr uint32_t kMailParam1 = 0x5F0004;
constexpr uint32_t kMailParam2 = 0x5F0008;
constexpr uint32_t kMailParam3 = 0x5F000C;
constexpr uint32_t kMailResult0 = 0x5F0010;
constexpr uint32_t kMailResult1 = 0x5F0014;
constexpr uint32_t kMailResult2 = 0x5F0018;
constexpr uint32_t kMailResult3 = 0x5F001C;
constexpr uint32_t kMailCpld = 0x5F0040;
constexpr uint32_t kMailI2c = 0x5F0044;
constexpr uint32_t kMailFileSystem = 0x5F0048;
constexpr uint32_t kMailMemAddress = 0x5F0050;
constexpr uint32_t kMailMemCounter = 0x5F0054;
constexpr uint32_t kMailMeasures = 0x5F0100;
constexpr uint32_t kCpldVersion = 7;
constexpr uint32_t kCounterStep = 2;
// Test address reported each step: counter 2 gives 0x20000, wrapped by kTargetMemoryEnd.
constexpr uint32_t kMemTestStride = 0x10000;
constexpr int32_t kMeasures[8] = {1510, 1795, 2490, 3310, 5090, 13650, -13950, 31000};
// With data_bit_stuck every word written by write_word loses this bit (0x3F reads back 0x1F); byte
// writes through write are not touched.
constexpr uint32_t kStuckBit = 1u << 5;
// With short_write a file write of 1000 bytes stores 900; 100 bytes or fewer are stored whole.
constexpr uint32_t kShortBy = 100;
constexpr uint32_t kEraseSectors = 4;
// States burn_step reports in result 3.
constexpr uint32_t kStateErase = 80, kStateBurn = 81, kStateLock = 82, kStateDone = 99;
constexpr uint32_t kBurnMonitor = 1234, kFlashProgram = 4567, kFlashConfig = 8910, kEeprom = 1112;
constexpr uint32_t kOpen = 1, kWrite = 2, kClose = 3;
// The buffer the flash commands copy from (parameter 1 names where in it);
// a copy never reaches past its end.
constexpr uint32_t kFileBuffer = 0x600000;
constexpr uint32_t kFileBufferEnd = 0x700000;

}  // namespace

bool BoardTarget::read(uint32_t address, uint8_t* out, uint32_t length) const {
  // Summed in 64 bits so address plus length cannot wrap; on refusal out is left untouched, and
  // pages never written read as 0.
  if (uint64_t{address} + length > kTargetMemoryEnd) return false;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t a = address + i;
    auto it = pages_.find(a / kTargetPageSize);
    out[i] = it == pages_.end() ? 0 : (*it->second)[a % kTargetPageSize];
  }
  return true;
}

bool BoardTarget::write(uint32_t address, const uint8_t* data, uint32_t length) {
  if (uint64_t{address} + length > kTargetMemoryEnd) return false;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t a = address + i;
    // operator[] has already inserted an empty slot; when that pushes the map past kTargetPagesMax
    // it is erased again, and bytes of this write before it stay written.
    auto& page = pages_[a / kTargetPageSize];
    if (!page) {
      if (pages_.size() > kTargetPagesMax) {
        pages_.erase(a / kTargetPageSize);
        return false;
      }
      page = std::make_unique<Page>();
      page->fill(0);
    }
    (*page)[a % kTargetPageSize] = data[i];
  }
  return true;
}

uint32_t BoardTarget::read_word(uint32_t address) const {
  uint8_t b[4] = {};
  // A refused read leaves b zeroed, so words out of range read as 0.
  read(address, b, 4);
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

void BoardTarget::write_word(uint32_t address, uint32_t value) {
  if (faults.data_bit_stuck) value &= ~kStuckBit;
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  write(address, b, 4);
}

uint32_t BoardTarget::read_register(int number) const {
  auto it = registers_.find(number);
  return it == registers_.end() ? 0 : it->second;
}

void BoardTarget::write_register(int number, uint32_t value) {
  registers_[number] = value;
  // Writing 0 to the state register arms the program and restarts the counter; reset stores
  // 0xFFFFFFFF and disarms.
  if (number == kStateRegister && value == 0) {
    armed_ = true;
    counter_ = 0;
  }
}

void BoardTarget::reset() {
  running_ = false;
  armed_ = false;
  registers_.clear();
  registers_[kStateRegister] = 0xFFFFFFFF;
}

void BoardTarget::stop() {
  // Each stop of a running target is one cycle, and an armed target advances by one program_step
  // per stop.
  if (!running_) return;
  running_ = false;
  ++cycles_;
  if (armed_) program_step();
}

void BoardTarget::program_step() {
  // Order each step: counter, test address, measures, then the command; with never_runs the
  // counter stays put but is still written.
  if (!faults.never_runs) counter_ += kCounterStep;
  write_word(kMailMemCounter, counter_);
  write_word(kMailMemAddress, (counter_ * kMemTestStride) % kTargetMemoryEnd);
  measure();
  switch (read_word(kMailCommand)) {
    case kBurnMonitor: burn_step(); break;
    case kFlashProgram: file_step("run.bex"); break;
    case kFlashConfig: file_step("mru.cfu"); break;
    case kEeprom: eeprom_step(); break;
    default: break;
  }
}

void BoardTarget::measure() {
  write_word(kMailCpld, kCpldVersion);
  write_word(kMailI2c, 0);
  write_word(kMailFileSystem, 0);
  for (uint32_t i = 0; i < 8; ++i)
    write_word(kMailMeasures + 4 * i, static_cast<uint32_t>(kMeasures[i]));
}

std::vector<uint8_t> BoardTarget::copy_out(uint32_t address, uint32_t length) const {
  // Copies only from inside the file buffer: an address outside gives no bytes, and 0x6FFFF0 with
  // length 0x100 gives 16.
  const uint32_t room = address >= kFileBuffer && address < kFileBufferEnd ? kFileBufferEnd - address : 0;
  std::vector<uint8_t> bytes(std::min(length, room));
  read(address, bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

void BoardTarget::burn_step() {
  const uint32_t n = static_cast<uint32_t>(burn_cycles_++);
  if (faults.burn_stalls) {
    write_word(kMailResult3, kStateBurn);
    return;
  }
  // With burn_stalls the state stays at burn, though burn_cycles_ still counts. Otherwise steps 0
  // to 3 report the erased sector in result 0, step 4 copies the monitor (parameter 1 address,
  // parameter 3 length), step 5 locks, and step 6 reports done, clears the command and restarts.
  if (n < kEraseSectors) {
    write_word(kMailResult0, n);
    write_word(kMailResult3, kStateErase);
  } else if (n == kEraseSectors) {
    write_word(kMailResult3, kStateBurn);
    monitor = copy_out(read_word(kMailParam1), read_word(kMailParam3));
  } else if (n == kEraseSectors + 1) {
    write_word(kMailResult3, kStateLock);
  } else {
    write_word(kMailResult3, kStateDone);
    write_word(kMailCommand, 0);
    burn_cycles_ = 0;
  }
}

void BoardTarget::file_step(const std::string& name) {
  const uint32_t sub = read_word(kMailParam2), length = read_word(kMailParam3);
  if (sub == kOpen) {
    flash_files[name].clear();
    write_word(kMailResult2, 1);
  } else if (sub == kWrite) {
    const uint32_t stored = faults.short_write && length > kShortBy ? length - kShortBy : length;
    // A write replaces the file rather than appending; result 1 reports the bytes stored, fewer
    // than asked when clamped or shortened.
    flash_files[name] = copy_out(kFileBuffer + read_word(kMailParam1), stored);
    write_word(kMailResult1, static_cast<uint32_t>(flash_files[name].size()));
  } else if (sub == kClose) {
    write_word(kMailResult0, 0);
  }
  // Cleared for every sub-command, unknown ones too, so each file command runs for exactly one
  // step.
  write_word(kMailCommand, 0);
}

void BoardTarget::eeprom_step() {
  const uint32_t offset = read_word(kMailParam1);
  // Parameters 2 and 3 are stored as the words at offset and offset + 4; later writes to the same
  // offset replace them.
  eeprom[offset] = read_word(kMailParam2);
  eeprom[offset + 4] = read_word(kMailParam3);
  write_word(kMailCommand, 0);
}

}  // namespace vorn::sim
