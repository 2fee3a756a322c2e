// The simulator's laboratory power supplies: a TENMA or a PL601 on a serial
// line, taking their command sets byte for byte (every byte is logged as it
// came), answering the identification, and keeping the output's voltage,
// current limit and on/off state, which the simulated unit shares: a unit
// powered from the supply answers only while the output is on and its
// voltage lies within the unit's supply window.
//
// Invariants: the command buffer holds at most kSupplyCommandMax bytes (a
// longer run without a recognisable command is dropped); the log holds at
// most kSupplyLogMax bytes, the oldest dropped first.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace vorn::sim {

enum class SupplyModel { Tenma, Pl601 };

constexpr size_t kSupplyCommandMax = 128;
constexpr size_t kSupplyLogMax = 65536;

// The supply voltages a simulated unit runs on.
struct SupplyWindow {
  double low = 9.3;
  double high = 35.2;
};

class LabSupply {
 public:
  LabSupply(SupplyModel model, Clock& clock) : model_(model), clock_(clock) {}

  // Takes bytes the tool wrote.
  void take_input(const uint8_t* data, int length);
  // The reply bytes due by now (the identification, after the reply delay).
  std::string take_output();

  SupplyModel model() const { return model_; }
  bool output_on() const { return output_on_; }
  double volts() const { return volts_; }
  double amps() const { return amps_; }
  // The unit runs: output on, a current limit, the voltage within the window.
  bool powers_unit() const;
  const std::string& log() const { return log_; }
  void clear_log() { log_.clear(); }

  SupplyWindow window;
  int reply_delay_ms = 0;  // the identification leaves this long after the question
  bool silent = false;     // never answers

 private:
  void take_tenma();
  void take_pl601();
  void identify();

  SupplyModel model_;
  Clock& clock_;
  std::string buffer_;
  std::string log_;
  std::string reply_;
  int64_t reply_due_ms_ = 0;
  bool output_on_ = false;
  double volts_ = 0;
  double amps_ = 0;
};

}  // namespace vorn::sim
