// The names the program and its web-process extension share for the page's MIDI news.
#pragma once

namespace shell {

// The page-global function the extension defines and the page's MIDI access takes for itself:
// called with a handler, it connects the host's news to it.
inline constexpr const char* MIDI_STREAM_FUNCTION = "__sonavellMidiStream";
// The message asking the host for the news socket, and the name of the reply that carries it.
inline constexpr const char* MIDI_STREAM_REQUEST = "midi-stream";

}  // namespace shell
