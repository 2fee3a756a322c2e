// The information panel at the top of the console (rows 1..10, or 1..9 in
// the compact layout of the graph view): the unit's name and contact state,
// angle unit, verbose mask, certificate and calibration marks, program
// identity and port, the configuration line, a message line shown once, the
// status line with the status bits spelled out, an activity spinner, and the
// window caption.
//
// Sections are asked for by bits of panel.flags and drawn by the next
// panel_update, which clears them. Every text from the unit is printed as
// data and cut to its field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

struct App;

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

// Adds flags to panel.flags, draws every asked section in the full (compact
// 0) or compact (1) layout, clears panel.flags and answers the added flags.
int panel_update(App& app, int compact, int flags);
// The main loop's entry: the full layout with the loop's panel code.
inline void panel_update(App& app, int flags) { panel_update(app, 0, flags); }
void panel_error(App& app, const std::string& text);
void panel_warning(App& app, const std::string& text);
// The status bits of word spelled out into out (size bytes); answers out.
char* status_bits_text(uint32_t word, bool imu_unit, char* out, size_t size);
// Rebuilds the window caption from the panel label, the tool's version, the
// unit's title and the port text.
void caption_update(App& app);
// Binds the panel to the main loop's panel hook and the idle listener's
// unasked-frame hook.
void panel_attach(App& app);

}  // namespace vorn
