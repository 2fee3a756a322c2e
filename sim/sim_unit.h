// The simulated unit: takes command frames and proprietary sentences from
// its ports, answers them as the unit does, and sends its unasked items
// (status messages, data telegrams, the welcome message after a restart).
//
// Input is cut into items by the project's frame receiver; answers are
// framed by the project's frame building; codes come from the catalogue.
// What is the unit's own lives here: which command does what, the binary
// gate ("$PQDV,88" / "$PQDV,89"), restarts, the event log, the fault
// switches of the description.
//
// Time comes from a Clock, so the unit runs on a VirtualClock in tests. The
// unit never waits: poll() handles what arrived, tick() sends what is due.
//
// Invariants: at most kMaxPorts ports; the delay queue holds at most
// kDelayQueueMax answers; an event block holds at most its type's entry
// count, newest first; nothing is sent while restarting or silent.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "description.h"
#include "file_store_write.h"
#include "livedata/catalogue.h"
#include "platform/clock.h"
#include "port.h"
#include "protocol/receiver.h"
#include "records.h"
#include "service.h"

namespace vorn::sim {

constexpr int kMaxPorts = 4;
constexpr int kDelayQueueMax = 256;  // answers held back by the delay fault
constexpr int kReceiveChunk = 512;   // bytes taken from a port at a time
constexpr int kReceiveRounds = 64;   // chunks taken from one port per poll
// Acknowledgement status of a refused command, and of one the unit does not know.
constexpr uint8_t kAckRefused = 1;
constexpr uint8_t kAckUnknown = 2;

struct UnitCounters {
  int commands = 0;   // command frames taken
  int sentences = 0;  // "$" lines taken
  int gated = 0;      // binary commands ignored while binary input is off
  int answers = 0;    // answers made (before the drop and delay faults)
  int lost = 0;       // answers dropped by the fault switch or a full delay queue
  int items = 0;      // items that left
  int restarts = 0;
};

// An output line that the tool defined with command 19: a DAZOZA channel
// sent as datagrams to an address and port (loopback addresses only).
struct OutputLine {
  Channel channel;
  uint32_t address = 0;  // network order
  int port = 0;
  std::string text;  // the line as the tool sent it
};

// Bounds of command 19's line.
constexpr int kOutputLineWordsMin = 6;  // keyword, port, address, protocol, interval, token

class SimUnit {
 public:
  SimUnit(UnitDescription description, Clock& clock);
  ~SimUnit();
  SimUnit(const SimUnit&) = delete;
  SimUnit& operator=(const SimUnit&) = delete;

  // Adds a port; false when kMaxPorts are attached.
  bool attach(SimPort& port);
  // Reads every port, handles what came, then sends what is due.
  void poll();
  // Handles input that arrived on one of the ports.
  void take_input(SimPort& port, const uint8_t* data, int length);
  // Sends what is due: delayed answers, the end of a restart, status, telegrams.
  void tick();
  // Milliseconds until tick() has something to do, at most cap.
  int due_in_ms(int cap) const;

  UnitDescription& description() { return d_; }
  const UnitDescription& description() const { return d_; }
  bool binary_on() const { return binary_on_; }
  bool output_on() const { return output_on_; }
  bool restarting() const { return restarting_; }
  uint32_t status_word() const { return status_word_; }
  uint32_t starts() const { return starts_; }
  int baud() const { return baud_; }
  int aux_address() const { return aux_address_; }
  int verbose_mask() const { return verbose_mask_; }
  const std::vector<Event>& events(int block) const { return events_.at(block); }
  const UnitCounters& counters() const { return counters_; }
  const ServiceRun& service() const { return service_; }
  // The file a read request (27/15) opened, while it is open.
  const std::string& open_file() const { return read_.name; }
  // The output line that command 19 defined, and where it sends.
  const std::optional<OutputLine>& output_line() const { return output_line_; }
  // What the write requests left in the unit's file store, and its switches.
  FileStore& file_store() { return store_; }
  LiveValues live() const;

  // One line about each notable thing the unit did (restart, baud change ...).
  std::function<void(const std::string& line)> on_log;
  // After a restart that took a new auxiliary address number.
  std::function<void(int aux_address)> on_address_change;
  // Whether the unit has power (a bench supply's output); unset: always.
  std::function<bool()> powered;

  class FrameBuilder;

 private:
  struct Reader {
    SimPort* port = nullptr;
    RxState rx;
    RxFrame frame{};
    bool command = false;  // the item being read began with the command kind
  };
  struct Delayed {
    int64_t due_ms;
    SimPort* port;
    Bytes item;
  };

  int64_t now() const { return clock_.monotonic_ms(); }
  void log(const std::string& line);
  Reader* reader_of(SimPort& port);
  bool line_matches(SimPort& port);
  void feed(Reader& r, uint8_t byte, bool first_of_datagram);
  void take_item(Reader& r, int result);

  void handle_sentence(SimPort& port, const char* line);
  void handle_command(SimPort& port, const uint8_t* p, int n);
  bool silenced(const uint8_t* p, int n) const;
  void obey(SimPort& port, const uint8_t* p, int n);

  // Commands.
  void cmd_poll(SimPort& port, const uint8_t* p, int n);
  void cmd_output(SimPort& port, const uint8_t* p, int n);
  void cmd_identity(SimPort& port, const uint8_t* p, int n);
  void cmd_status_item(SimPort& port, const uint8_t* p, int n);
  void cmd_set_clock(SimPort& port, const uint8_t* p, int n);
  void cmd_restart(SimPort& port, const uint8_t* p, int n);
  void cmd_read(SimPort& port, const uint8_t* p, int n);
  void cmd_config_image(SimPort& port, const uint8_t* p, int n);
  void cmd_param_block(SimPort& port, const uint8_t* p, int n);
  void cmd_output_line(SimPort& port, const uint8_t* p, int n);
  void cmd_file(SimPort& port, const uint8_t* p, int n);
  // Command 31 goes by its sub-code to the records of production.cpp,
  // service.cpp and board_bench.cpp.
  void cmd_hardware(SimPort& port, const uint8_t* p, int n);
  void hw_production_record(SimPort& port, const uint8_t* p, int n);  // production.cpp
  void cmd_board_measure(SimPort& port, const uint8_t* p, int n);  // board_bench.cpp
  void file_open(SimPort& port, const std::string& name);
  void file_read(SimPort& port);
  void file_reply(SimPort& port, const FileReply& r);
  void cmd_service(SimPort& port, const uint8_t* p, int n);
  void svc_announce(SimPort& port, const uint8_t* p, int n);
  void svc_aux_address(SimPort& port, const uint8_t* p, int n);
  void svc_baud(SimPort& port, const uint8_t* p, int n);
  void svc_verbose(SimPort& port, const uint8_t* p, int n);
  void svc_clear_events(SimPort& port, const uint8_t* p, int n);
  void svc_clear_event(SimPort& port, const uint8_t* p, int n);
  void svc_virginize(SimPort& port, const uint8_t* p, int n);
  void svc_clear_starts(SimPort& port, const uint8_t* p, int n);
  // Service commands (service.cpp).
  void hw_service_record(SimPort& port, const uint8_t* p, int n);
  void svc_gyro_info(SimPort& port, const uint8_t* p, int n);
  void snoop_answer(SimPort& port, const uint8_t* p, int n);
  bool service_input(SimPort& port, const uint8_t* data, int length);
  void monitor_tick();
  // The service tests and the module persona (service_persona.cpp).
  void svc_count_start(SimPort& port, const uint8_t* p, int n);
  void svc_count_report(SimPort& port, const uint8_t* p, int n);
  void svc_analog_test(SimPort& port, const uint8_t* p, int n);
  void svc_analog_sequence(SimPort& port, const uint8_t* p, int n);
  void read_channel_status(SimPort& port);
  void read_pps(SimPort& port);
  uint32_t counter_now(int i) const;
  bool module_on() const;
  void module_start();
  void module_command(const char* fields);
  void module_send(const std::string& body);
  void module_tick();
  void module_report();
  int64_t module_due_ms() const;

  // Output.
  Bytes frame(uint8_t kind, const Bytes& payload);
  void answer(SimPort& port, uint8_t kind, const Bytes& payload, int delay_ms = 0);
  void answer_item(SimPort& port, Bytes item, int delay_ms);
  void ack(SimPort& port, uint8_t code, uint8_t status);
  void send_item(SimPort& port, Bytes item);
  void broadcast(const Bytes& item);
  void spoil_check(Bytes& item);
  uint32_t next_random();

  // Running.
  void start_restart(int mode);
  void finish_restart();
  void send_status_message();
  void send_telegrams();
  void send_output_line();
  Bytes telegram(const Channel& ch);
  // A channel's item: as a datagram to the channel's address, or on the ports.
  void deliver(const Channel& ch, const Bytes& item);
  bool has_datagram_port() const;
  const Bytes& configuration();
  UdpDestination configured_destination(int slot);
  void mix_messages(const Channel& ch);
  void log_event(int block, uint16_t code);
  uint32_t status_item(int item) const;
  int events_kept() const;
  int event_blocks() const;

  UnitDescription d_;
  Clock& clock_;
  VarCatalogue catalogue_;  // the variables' scalings the integer values are sent with
  std::unique_ptr<FrameBuilder> builder_;
  std::vector<Reader> readers_;
  std::deque<Delayed> delayed_;
  std::array<std::vector<Event>, kEventBlocks> events_;
  std::vector<int64_t> next_telegram_ms_;
  // The file being read: its name, contents, read position and answers given.
  struct OpenRead {
    std::string name;
    Bytes data;
    size_t pos = 0;
    int answers = 0;
  } read_;
  std::optional<OutputLine> output_line_;
  ServiceSim svc_;
  FileStore store_;
  std::optional<Bytes> described_config_;  // the described configuration file, once read
  Bytes destinations_of_;                  // the configuration the destinations were read from
  std::array<UdpDestination, kUdpChannelSlots> destinations_{};
  int64_t next_line_ms_ = 0;
  UnitCounters counters_;
  ServiceRun service_;  // counting, and the module persona

  bool binary_on_ = false;
  bool output_on_ = true;
  bool restarting_ = false;
  int64_t restart_end_ms_ = 0;
  int restart_mode_ = 0;
  uint32_t status_word_;
  uint32_t starts_;
  int64_t run_start_ms_;
  int64_t clock_offset_s_ = 0;
  int64_t start_ms_;
  int64_t next_status_ms_;
  int baud_;
  int aux_address_ = 0;
  int next_aux_address_ = 0;
  int verbose_mask_ = 0;
  uint32_t telegrams_sent_ = 0;
  uint32_t telegrams_streamed_ = 0;  // counts towards the mixed-in messages
  uint32_t checked_items_ = 0;
  uint32_t random_state_;
  uint32_t measure_rounds_ = 0;  // sensor interface data requests answered
};

}  // namespace vorn::sim
