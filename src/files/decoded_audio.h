// The host's own commands that decode audio for the page (beside the page's 32): the page asks
// for a file, or hands over a dropped file's bytes, and takes the decoded audio in pieces that
// it copies into its buffer, so that the web process never holds more than that buffer and one
// piece.
#pragma once

#include <cstdint>
#include <string>

#include "host/command.h"

namespace files {

// Numbers arrive as JSON: a `rate`, `start` or `count` that is not a whole number counts as
// none.

// Decodes the file at `rate` Hz and holds the result; answers {"id", "channels", "frames",
// "sampleRate"}. Fails with "Could not decode {path}: {reason}", or, before decoding all of a
// file that this machine's memory cannot hold, with "{name} is too long to open here: {N} min
// of audio need about {X} GB".
host::Json decode_audio(const std::string& path, const host::Json& rate);

// The same for the request's body, named by the "name" header, at the "rate" header's rate.
host::Json decode_audio_bytes(const host::Request& request);

// Frames [start, start + count) of a held decoding as planar 32-bit floats, each channel's in
// turn. Pieces may be taken in any order, each frame once; the decoding goes when all are.
host::Bytes decoded_audio_piece(const std::string& id, const host::Json& start,
                                const host::Json& count);

// Lets a held decoding go before all of it was taken.
void decoded_audio_drop(const std::string& id);

// Whether `bytes_needed` fit into `bytes_available`; the too-long failure otherwise. Exposed for
// the tests, which cannot make a machine's memory small.
void check_fits(const std::string& name, double seconds, double bytes_needed,
                double bytes_available);

}  // namespace files
