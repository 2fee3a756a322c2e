// Defining the live-data UDP channel on the unit (see data_channel.h).
#include "config/data_channel.h"

#include <cstdio>
#include <vector>

#include "config/cfu_reader.h"
#include "config/config_exchange.h"
#include "console/prompts.h"
#include "session/unit_session.h"

namespace vorn {

namespace {

// With the line cut to this length, the payload (code byte, line, two zero bytes) never exceeds
// kCommandPayloadMax.
constexpr int kLineMax = kCommandPayloadMax - 3;  // code and two zero bytes

}  // namespace

std::string data_channel_line(const std::string& unit_address, int unit_port, int interval,
                              const std::string& variables) {
  const std::string network = unit_address.substr(0, unit_address.rfind('.'));
  char line[kCommandFrameSize];
  std::snprintf(line, sizeof line, "UDP6  %04d %s.255 DAZOZA %d %d %s", unit_port + kDataPortOffset,
                network.c_str(), interval, kDataToken, variables.c_str());
  return line;
}

int config_set_data_channel(UnitSession& session) {
  ConfigState& state = session.config_state;
  // Without a unit address no broadcast line can be built. The result is 1, because only Escape
  // returns 0.
  if (session.link->udp_mode == 0 || session.link->udp.unit_ip_address == 0) {
    console_print(session.con, "\n - no UDP unit address");  // a serial link has none
    return 1;
  }
  const long interval =
      prompt_int(session.con, "interval : ", 0, kDataIntervalMax, state.data_interval);
  if (session.con.prompt.escape_flag) return 0;
  // Stored only after the Escape test, so an escaped prompt keeps the previous default for next
  // time.
  state.data_interval = static_cast<int>(interval);
  console_print(session.con, "\n");
  std::string variables;
  prompt_string(session.con, "variables: ", state.data_variables, variables, kDataVariablesMax);
  if (session.con.prompt.escape_flag) return 0;
  state.data_variables = variables;

  const std::string line =
      cut_to(data_channel_line(udp_address_text(session.link->udp.unit_ip_address),
                               session.options->udp_port, state.data_interval, variables),
             kLineMax);
  // Zero-filled, so the two trailing zero bytes need no separate writes.
  std::vector<uint8_t> payload(line.size() + 3, 0);  // code, the line, two zero bytes
  payload[0] = cat::kCmdUdpOutputLine;
  std::copy(line.begin(), line.end(), payload.begin() + 1);
  CommandFrame f = command_frame_bytes(payload);
  RxFrame answer{};
  // Switched off before the exchange, so a data telegram already queued cannot be taken as the
  // answer.
  quiet_unit_output(*session.proto);  // a data telegram is no answer
  if (exchange_frame(*session.proto, f, kDataChannelWaitS, answer) != 0) {
    console_print(session.con, "\n - not OK - ");
    return 1;
  }
  console_print(session.con, "\n - ok");
  // Set only after an accepted answer; a failed exchange leaves the slot and the configuration
  // unchanged.
  session.data_channel = cfg::kUdp6Slot;
  config_parse_channel(session.config.channels[cfg::kUdp6Slot], line, state.numbering);
  return 1;
}

}  // namespace vorn
