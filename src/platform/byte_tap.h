// A tap on a byte channel: called with every chunk of bytes that crossed a
// channel of the platform layer (a driver read or write of a serial slot, a
// datagram of a UDP endpoint, a piece of the debugger's TCP stream), as it
// crossed it. The link layer points the taps at its trace writer; an unset
// tap costs one test per chunk.
#pragma once

#include <cstdint>
#include <functional>

namespace vorn {

enum class TapDirection { ToDevice, FromDevice };

// channel names the channel ("link", "data", "supply", "scanner", "debugger").
using ByteTap =
    std::function<void(const char* channel, TapDirection direction, const uint8_t* data, int length)>;

}  // namespace vorn
