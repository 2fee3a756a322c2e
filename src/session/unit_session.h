// The unit session: what every command that talks to the unit shares — the
// console it prints on, the clock, the options it reads, the link, the
// receiver and the command exchange, the program-wide values of the link,
// the unit record, the configuration records, what the last contact learnt,
// the unit's paths and the panel's pending sections. The domain folders take a UnitSession; the
// program frame's App is one, with the frame's own records beside it.
//
// Kept true: options points at the run's options whenever a command runs;
// link and proto are made together and proto refers to link, rx and the
// fields it is bound to, so a session never moves once they are made.
#pragma once

#include <functional>
#include <memory>

#include "console/console.h"
#include "link/link_state.h"
#include "link/unit_link.h"
#include "platform/clock.h"
#include "protocol/exchange.h"
#include "protocol/receiver.h"
#include "session/config_record.h"
#include "session/contact_state.h"
#include "session/options.h"
#include "session/panel_state.h"
#include "session/production_state.h"
#include "session/session_hooks.h"
#include "session/transfer_state.h"
#include "session/unit_files.h"
#include "session/unit_record.h"

namespace vorn {

// Pause after switching the unit's data output: the unit needs longer on a
// serial line than over UDP before its next answer.
constexpr int kCommandPauseSerialMs = 200;
constexpr int kCommandPauseUdpMs = 50;
// The data channel of a UDP link (a serial link's is its COM port).
constexpr int kUdpDataChannel = 9;

struct UnitSession {
  Console con;
  Clock* clock = nullptr;
  SessionOptions* options = nullptr;

  int link_state = kLinkNoContact;  // one of the kLink codes of link/link_state.h
  int data_channel = 0;
  int command_pause = kCommandPauseSerialMs;
  UnitInfo info;                   // the unit record of the information query
  PanelState panel;                // pending sections, message line and port text of the panel
  ContactState contact;            // what the last contact learnt
  UnitFiles unit_files;            // the current unit's paths
  UnitConfig config, config_copy;  // current configuration and the check copy
  ConfigState config_state;        // the configuration layer's program-wide values
  TransferState transfer;          // file transfer to the unit
  ProductionState production;      // bench options, supply, board under test, probe

  std::unique_ptr<UnitLink> link;
  RxState rx;
  std::unique_ptr<ProtocolContext> proto;
  // The information panel's redraw with a panel code, bound by the panel.
  std::function<void(UnitSession&, int)> panel_update;
  SessionHooks hooks;  // contact, restart and access checks, bound by the frame
};

}  // namespace vorn
