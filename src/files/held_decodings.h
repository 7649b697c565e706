// The decodings the host holds for the page, by id: one process-wide value. A decoding goes when
// the page has taken all of it, when the page lets it go or goes itself (reloaded, its process
// ended), and a minute after its last piece when the page never collects it.
#pragma once

#include <memory>
#include <string>

#include "files/decoding_handover.h"

namespace files {

// Holds `decoding` under a new id.
std::string hold_decoding(std::shared_ptr<DecodingHandover> decoding);

// The decoding held under `id`, or null.
std::shared_ptr<DecodingHandover> held_decoding(const std::string& id);

// Lets the decoding under `id` go, if there is one.
void release_decoding(const std::string& id);

// Lets every decoding go: the page that would take them is gone.
void release_all_decodings();

// Lets go the decodings uncollected at `now`, as the host does at their time.
void release_uncollected_decodings(DecodingHandover::Clock::time_point now);

// What the held decodings other than `except` will still come to hold (DecodingHandover::
// bytes_to_come at `copies`).
double held_bytes_to_come(const DecodingHandover* except, double copies);

}  // namespace files
