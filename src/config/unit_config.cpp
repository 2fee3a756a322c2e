// The configuration record's tables, defaults and the auxiliary-address rule
// (see unit_config.h).
#include "config/unit_config.h"

#include <cstdio>

namespace vorn {

namespace cfg {

const char* const kProtocolNames[kProtocolCount] = {
    "DAZOZA", "NMEAP", "SOUND", "TSS1", "XT9000", "ATLAS", "BIN23", "BIN25",  "BIN26",
    "PFREE",  "RDID",  "NMEAN", "SMCC", "PTVG",   "MDL",   "QLBIN", "NAVBIN", "TAH",
    "HMS",    "P19",   "P20",   "P21",  "P22",    "P23",   "P24",
};

const char* const kSourceNames[kSourceCount] = {"NONE", "XIN",  "COM1", "COM2",
                                                "COM3", "COM4", "EIN"};

}  // namespace cfg

namespace {

// Defaults of a channel slot: the first variables of the catalogue's block
// that a fresh unit sends.
constexpr int16_t kDefaultFirstVariable = 130;
// A fresh slot lists variables 130, 131, 132 and 133.
constexpr int kDefaultVarCount = 4;
// COM5 and COM6 carry the unit's own UDP ports by default.
constexpr int kCom5Slot = 4;
constexpr int kCom6Slot = 5;
constexpr uint16_t kCom5Port = 7550;
constexpr uint16_t kCom6Port = 7551;

constexpr MotionFilter kSurgeDefault{0, 2.5, 0.6};
constexpr MotionFilter kSwayDefault{0, 2.5, 0.6};
constexpr MotionFilter kHeaveDefault{1, 10.0, 0.7};
constexpr FilterCut kAngleFilterDefault{3.0, 0.7};
constexpr FilterCut kWaveFilterDefault{10.0, 0.7};

constexpr const char* kDefaultAnnotation = "Default configuration";
constexpr const char* kAuxNetMask = "255.255.255.0";
constexpr const char* kAuxGateway = "192.168.1.1";

void channel_defaults(ChannelConfig& ch) {
  ch.rate = 384;
  ch.framing = cfg::kFraming8n1;
  ch.port = 0;
  // All address bits are set, and the address text is cleared below.
  ch.address = 0xFFFFFFFF;
  ch.address_text.clear();
  ch.var_text.clear();
  ch.protocol = cfg::kProtocolOff;
  ch.token = 42;
  ch.interval = 100;
  ch.var_count = kDefaultVarCount;
  for (int j = 0; j < kDefaultVarCount; ++j)
    ch.vars[j] = {static_cast<int16_t>(kDefaultFirstVariable + j), cfg::kTypeDefault};
}

}  // namespace

void config_defaults(UnitConfig& c) {
  // Every slot gets the common defaults first, so the COM5 and COM6 ports must be set after this
  // loop or it would overwrite them.
  for (ChannelConfig& ch : c.channels) channel_defaults(ch);
  c.analog.fill(AnalogOutConfig{});
  c.pps_source = 1;
  c.speed_source = 0;
  c.channels[kCom5Slot].port = kCom5Port;
  c.channels[kCom6Slot].port = kCom6Port;
  c.unit_address.clear();
  c.net_mask.clear();
  c.lever_cg = c.lever_mp1 = c.lever_mp2 = c.mount_angles = {0, 0, 0};
  c.latitude = 0;
  c.ext_head_age = 20;
  c.ext_tf = 1.0;
  c.cog_on = 0;
  c.max_velocity = 50.0;
  c.max_position = 50.0;
  c.hp_filter_on = 1;
  c.surge_filter = kSurgeDefault;
  c.sway_filter = kSwayDefault;
  c.heave_filter = kHeaveDefault;
  c.angle_filters.fill(kAngleFilterDefault);
  c.wave_filter = kWaveFilterDefault;
  c.annotation = kDefaultAnnotation;
}

void config_apply_aux_address(UnitConfig& c, SessionOptions& settings) {
  const int n = settings.aux_address_number;
  // A number of 0 or less leaves both the configuration and the settings untouched.
  if (n <= 0) return;
  char address[24];
  // The host part is kAuxHostBase + n. The 24-byte buffer holds "192.168.1." with any int.
  std::snprintf(address, sizeof address, "192.168.1.%d", cfg::kAuxHostBase + n);
  settings.unit_address_text = address;
  settings.udp_port = cfg::kAuxPortBase + n;
  c.unit_address = address;
  c.net_mask = kAuxNetMask;
  c.gateway = kAuxGateway;
  for (int slot = cfg::kFirstUdpSlot; slot <= cfg::kLastAuxSlot; ++slot) {
    ChannelConfig& ch = c.channels[slot];
    // Each slot from kFirstUdpSlot to kLastAuxSlot gets kAuxPortBase + kAuxChannelPortStep·n +
    // slot. The cast to 16 bits wraps sums above 65535.
    ch.port = static_cast<uint16_t>(cfg::kAuxPortBase + cfg::kAuxChannelPortStep * n + slot);
    ch.address_text = address;
    // This is the numeric form of the same address written as text above.
    ch.address = cfg::kAuxNetwork + static_cast<uint32_t>(cfg::kAuxHostBase + n);
  }
}

}  // namespace vorn
