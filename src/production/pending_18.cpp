// Stand-ins for the event-log clearing and the KVS variant order until the
// hardware configuration's own land.
#include "link/unit_link.h"
#include "production/hw_config.h"
#include "protocol/catalogue.h"

namespace vorn {

namespace {
// Waiting time for the variant answer, in seconds, as passed to exchange_frame.
constexpr int kVariantAnswerWaitS = 5;
constexpr int kClearRounds = 30;  // one a second
constexpr int kClearSettleMs = 100;
constexpr int kRoundMs = 1000;
constexpr int kItemsPerRound = 64;
}  // namespace

// Sends the hardware set-up step with the variant narrowed to one byte (256 would go out as 0) and
// waits up to five seconds; any exchange result other than 0 becomes -2.
int set_kvs_variant(UnitSession& session, int variant) {
  CommandFrame f =
      command_frame({cat::kCmdHardware, cat::kHwSetupStep6, static_cast<uint8_t>(variant)});
  RxFrame answer{};
  return exchange_frame(*session.proto, f, kVariantAnswerWaitS, answer) == 0 ? 0 : -2;
}

int clear_event_log(UnitSession& session) {
  UnitLink& link = *session.link;
  // Drops earlier input so that an old acknowledgement cannot be taken as the answer to this
  // clear.
  link_purge(link);
  CommandFrame f =
      command_frame({cat::kCmdService, cat::kServiceGuard, cat::kSvcClearEvents, 0, 0});
  send_frame(link, f);
  pause_ms(session.con, kClearSettleMs);
  for (int round = 1; round <= kClearRounds; ++round) {
    pause_ms(session.con, kRoundMs);
    console_print(session.con, " %02d\b\b\b", round);
    RxFrame item{};
    // Each one-second round reads at most 64 waiting items; the first acknowledgement with payload
    // byte 0 equal to 0 and a masked code of kCmdService ends the wait with 0.
    for (int i = 0; i < kItemsPerRound && rx_input_waiting(session.rx, link); ++i) {
      if (rx_receive(session.rx, link, item) != kRxBinary || item[0] != cat::kKindAck) continue;
      if (payload_byte(item, 0) != 0 ||
          (payload_byte(item, 1) & cat::kAckCodeMask) != cat::kCmdService)
        continue;
      console_print(session.con, " OK ");
      return 0;
    }
  }
  // No matching acknowledgement within 30 rounds, about 30 seconds.
  return 1;
}

}  // namespace vorn
