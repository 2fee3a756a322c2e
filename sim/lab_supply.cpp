// The simulator's laboratory supplies (see lab_supply.h). The TENMA's
// commands carry no terminator: they are recognised by their own shape
// ("VSET1:" and a number with two decimals, "ISET1:" and three, "OUT1",
// "OUT0", "*IDN?"). The PL601's end with a line feed.
#include "lab_supply.h"

#include <cstdlib>

namespace vorn::sim {

namespace {

constexpr const char* kTenmaIdentity = "TENMA 72-2540 V2.1";
constexpr const char* kPl601Identity = "THURLBY-THANDAR,PL601-P,0,3.02\r\n";

// The length of "<digits>.<decimals digits>" at the start of text; 0 when
// it is not (yet) there.
size_t number_length(const std::string& text, size_t from, int decimals) {
  size_t i = from;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == from || i >= text.size() || text[i] != '.') return 0;
  const size_t end = i + 1 + static_cast<size_t>(decimals);
  if (end > text.size()) return 0;
  for (size_t k = i + 1; k < end; ++k)
    if (text[k] < '0' || text[k] > '9') return 0;
  return end - from;
}

bool starts(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void LabSupply::take_input(const uint8_t* data, int length) {
  for (int i = 0; i < length; ++i) {
    if (log_.size() >= kSupplyLogMax) log_.erase(0, 1);
    log_ += static_cast<char>(data[i]);
    buffer_ += static_cast<char>(data[i]);
    if (model_ == SupplyModel::Tenma)
      take_tenma();
    else
      take_pl601();
    if (buffer_.size() > kSupplyCommandMax) buffer_.clear();
  }
}

std::string LabSupply::take_output() {
  if (reply_.empty() || clock_.monotonic_ms() < reply_due_ms_) return {};
  std::string out;
  out.swap(reply_);
  return out;
}

bool LabSupply::powers_unit() const {
  return output_on_ && amps_ > 0 && volts_ >= window.low && volts_ <= window.high;
}

void LabSupply::identify() {
  if (silent) return;
  reply_ += model_ == SupplyModel::Tenma ? kTenmaIdentity : kPl601Identity;
  reply_due_ms_ = clock_.monotonic_ms() + reply_delay_ms;
}

void LabSupply::take_tenma() {
  for (;;) {
    size_t used = 0;
    if (starts(buffer_, "*IDN?")) {
      identify();
      used = 5;
    } else if (starts(buffer_, "VSET1:")) {
      const size_t n = number_length(buffer_, 6, 2);
      if (n > 0) volts_ = std::strtod(buffer_.c_str() + 6, nullptr);
      used = n > 0 ? 6 + n : 0;
    } else if (starts(buffer_, "ISET1:")) {
      const size_t n = number_length(buffer_, 6, 3);
      if (n > 0) amps_ = std::strtod(buffer_.c_str() + 6, nullptr);
      used = n > 0 ? 6 + n : 0;
    } else if (starts(buffer_, "OUT1") || starts(buffer_, "OUT0")) {
      output_on_ = buffer_[3] == '1';
      used = 4;
    } else if (!buffer_.empty() && std::string("*IDN?VSET1:ISET1:OUT").find(buffer_[0]) ==
                                       std::string::npos) {
      used = 1;  // a byte no command starts with
    }
    if (used == 0) return;
    buffer_.erase(0, used);
  }
}

void LabSupply::take_pl601() {
  const size_t end = buffer_.find('\n');
  if (end == std::string::npos) return;
  const std::string line = buffer_.substr(0, end);
  buffer_.erase(0, end + 1);
  if (line == "*IDN?") {
    identify();
  } else if (starts(line, "V1 ")) {
    const size_t semi = line.find(";I1 ");
    volts_ = std::strtod(line.c_str() + 3, nullptr);
    if (semi != std::string::npos) amps_ = std::strtod(line.c_str() + semi + 4, nullptr);
  } else if (line == "OP1 1" || line == "OP1 0") {
    output_on_ = line.back() == '1';
  }
}

}  // namespace vorn::sim
