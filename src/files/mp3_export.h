// The host's own command for MP3 exports, beside the page's 32: the mix arrives in pieces of
// float PCM and is encoded as it arrives (the LAME library, faster than the page's script) into
// a file beside the target, decoded and measured as it is made, and put in place only when the
// page keeps it.
#pragma once

#include "host/command.h"

namespace files {

// Raw body: the next piece of the mix, both channels' frames as 32-bit floats, the left
// channel's first, then the right one's. Headers: `path` (the target), `frame` (the frames sent
// before this piece); the piece at frame 0 starts the encode afresh and also gives `rate`,
// `kbps` and `frames` (the whole mix's frames). `last` "1" on the last piece finishes the file
// and answers {bytes, lufs (null when silent), truePeakDb} of what a player plays of it; the
// target is still as it was. `keep` "1" then puts the file in place; `cancel` "1" drops an
// encode at any time. A piece out of order, or any failure, drops it too. Other answers null.
host::Json encode_mp3(const host::Request& request);

}  // namespace files
