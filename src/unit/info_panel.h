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

#include "session/panel_state.h"

namespace vorn {

struct UnitSession;

// Adds flags to panel.flags, draws every asked section in the full (compact
// 0) or compact (1) layout, clears panel.flags and answers the added flags.
int panel_update(UnitSession& session, int compact, int flags);
// The main loop's entry: the full layout with the loop's panel code.
inline void panel_update(UnitSession& session, int flags) { panel_update(session, 0, flags); }
void panel_error(UnitSession& session, const std::string& text);
void panel_warning(UnitSession& session, const std::string& text);
// The status bits of word spelled out into out (size bytes); answers out.
char* status_bits_text(uint32_t word, bool imu_unit, char* out, size_t size);
// Rebuilds the window caption from the panel label, the tool's version, the
// unit's title and the port text.
void caption_update(UnitSession& session);
// Binds the panel to the main loop's panel hook and the idle listener's
// unasked-frame hook.
void panel_attach(UnitSession& session);

}  // namespace vorn
