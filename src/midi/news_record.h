// The records the host's MIDI news travels in to the page: one JSON object per record on a
// SOCK_SEQPACKET socket, which delivers each record whole or not at all.
#pragma once

#include <cstddef>

namespace midi {

// No news is longer: the page's side reads records into a buffer of this size.
inline constexpr std::size_t NEWS_RECORD_LIMIT = 64 * 1024;

}  // namespace midi
