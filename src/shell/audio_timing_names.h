// The name the program and its web-process extension share for the audio road's timing.
#pragma once

namespace shell {

// The page-global function the extension defines and the page API takes for itself: given a
// captured frame's stamp and the audio context's rate, it answers the context time that was
// being heard when that frame was captured, or null.
inline constexpr const char* AUDIO_TIMING_FUNCTION = "__sonavellHeardAt";

}  // namespace shell
