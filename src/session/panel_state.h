// What the information panel is asked to draw next: the sections by bit,
// the message shown once, and the port text. Any layer may ask; the panel
// (unit/info_panel.h) draws and clears.
#pragma once

#include <cstddef>
#include <string>

namespace vorn {

// Sections of panel_flags.
constexpr int kPanelClearScreen = 0x01;
constexpr int kPanelStatusLine = 0x02;
constexpr int kPanelMessageLine = 0x04;
constexpr int kPanelSpinner = 0x08;
constexpr int kPanelWhole = 0x10;
constexpr int kPanelEverything = 0x17;  // after a contact, or when the screen was cleared

constexpr int kPanelMessageNone = 0;
constexpr int kPanelMessageError = 1;
constexpr int kPanelMessageWarning = 2;
constexpr size_t kPanelMessageCap = 46;  // characters shown
constexpr size_t kPortTextCap = 40;
constexpr size_t kStatusTextSize = 400;  // every status bit text together fits

struct PanelState {
  int flags = 0;
  std::string message;  // shown once at the next whole-panel update
  int message_kind = kPanelMessageNone;
  std::string port_text;
};

}  // namespace vorn
