// The host's own commands that decode audio for the page (beside the page's 32): the page asks
// for a file, or hands over a dropped file's bytes, and takes the decoded audio in pieces that
// it copies into its buffer, so that the web process never holds more than that buffer and one
// piece, and the host gives each part back once the page has it.
#pragma once

#include <cstdint>
#include <string>

#include "host/command.h"

namespace files {

// Numbers arrive as JSON: a `rate`, `start` or `count` that is not a whole number counts as
// none.

// Decodes the file at `rate` Hz for the page; answers {"id", "channels", "frames",
// "sampleRate"}. A file whose container counts its frames is answered with that length as soon
// as it is open, and decodes on while the page takes its pieces, unless `whole` is true; any
// other is answered once decoded. Fails with "Could not decode {path}: {reason}", or, before
// or while decoding a file that this machine's memory cannot hold beside what is held already,
// with "{name} is too long to open here: {N} min of audio need about {X} GB".
host::Json decode_audio(const std::string& path, const host::Json& rate,
                        const host::Json& whole = nullptr);

// The same for the request's body, named by the "name" header, at the "rate" header's rate,
// answered once decoded.
host::Json decode_audio_bytes(const host::Request& request);

// Frames [start, start + count) of a held decoding as planar 32-bit floats, each channel's in
// turn; a piece of a file still decoding waits for its frames. Pieces may be taken in any order,
// each frame once; the decoding goes when all are. A file answered before decoding that turns
// out longer or shorter than it states fails with DECODED_LENGTH_DIFFERS.
host::Bytes decoded_audio_piece(const std::string& id, const host::Json& start,
                                const host::Json& count);

// Lets a held decoding go before all of it was taken.
void decoded_audio_drop(const std::string& id);

// Lets every held decoding go: the page that asked for them has gone.
void drop_all_decoded_audio();

// Whether `bytes_needed` fit into `bytes_available` beside what the held decodings will still
// come to hold; the too-long failure otherwise. Exposed for the tests, which cannot make a
// machine's memory small.
void check_fits(const std::string& name, double seconds, double bytes_needed,
                double bytes_available);

}  // namespace files
