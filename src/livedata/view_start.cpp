// The start and end the text view and the graph view share (see view_start.h).
#include "livedata/view_start.h"

#include "console/console.h"
#include "livedata/live_data.h"
#include "livedata/log_file.h"
#include "livedata/text_view.h"
#include "protocol/catalogue.h"
#include "protocol/exchange.h"
#include "session/unit_session.h"

namespace vorn {

namespace {

// A unit in this mode has no data to show, so neither view starts.
constexpr int kAbnormalMode = 1;
constexpr int kBetweenSlot = 8;  // between COM8 and UDP1: read as UDP1
constexpr int kContinueKey = 'c';

void send_status_query(UnitSession& s) {
  CommandFrame status = command_frame({cat::kCmdStatusItem, cat::kStatusWordItem});
  send_frame(*s.link, status);
}

}  // namespace

bool view_may_start(UnitSession& s, LiveData& live, const ViewStart& how, int& slot) {
  // Without a require_contact callback this check is skipped; a failed contact returns false
  // without printing anything here.
  if (live.require_contact && !live.require_contact()) return false;
  Console& con = s.con;
  if (s.info.unit_mode == kAbnormalMode) {
    console_print(con, " - MRU is in abnormal modus: no data available");
    return false;
  }
  // slot is written before the later checks, so the caller sees the mapped slot even when false
  // comes back.
  slot = s.data_channel == kBetweenSlot ? cfg::kFirstUdpSlot : s.data_channel;
  if (how.refuse_virgin_config && s.config.origin == kConfigVirgin) {
    console_print(con, "\nMru is in virgin config mode, no data ");
    return false;
  }
  const bool known = slot >= 0 && slot < cfg::kChannels;
  if (known && s.config.channels[slot].protocol != cfg::kProtocolOff) return true;
  console_print(con, "\nNo valid data protocol found for channel %s\n",
                data_channel_name(slot).c_str());
  // key_wait runs only when run_on_key_c is set and the slot is in range; an out-of-range slot
  // never runs.
  return how.run_on_key_c && known && key_wait(con) == kContinueKey;
}

std::string data_channel_name(int slot) {
  // Slot 0 gives "COM1", slot 8 "COM9", slot 9 "UDP1".
  if (slot <= kLastSerialSlot) return "COM" + std::to_string(slot + 1);
  return "UDP" + std::to_string(slot - kLastSerialSlot);
}

ViewLinkGuard::ViewLinkGuard(UnitSession& s, LiveData& live, int slot, const ViewStart& how)
    : s_(s),
      live_(live),
      log_row_(how.log_row),
      limit_(s.rx, kViewPollLimit),
      socket_(s.link->udp_mode != 0) {
  // The ViewStart row decides whether the status query goes before or after output is switched on.
  if (how.status_before_output) send_status_query(s);
  set_unit_output(*s.proto, 1);
  if (!how.status_before_output) send_status_query(s);
  if (!socket_) return;
  const ChannelConfig& ch = s.config.channels[slot];
  // A bind failure leaves the output on and keeps the view running; only the port is recorded for
  // the caller to report.
  if (udp_open_data_socket(s.link->udp, 1, s.config.unit_address.c_str(), ch.port) < 0)
    port_in_use_ = ch.port;
}

ViewLinkGuard::~ViewLinkGuard() {
  s_.con.refresh_interval = kRefreshIntervalMs;
  log_close(s_, live_.log, log_row_);
  s_.rx.forced_state_word = 0;
  if (socket_) udp_open_data_socket(s_.link->udp, 0, "", 0);
  // limit_ is a member, so it is destroyed only after this body has finished.
  set_unit_output(*s_.proto, 0);
  colour_pair1(s_.con, 1);
}

}  // namespace vorn
