// The page's voice-tool commands: each takes a vocal as WAV bytes with its options as headers,
// chooses the output folder and a free name, writes the audio to a temporary input and runs its
// runner. Their rows wait long: they run on the blocking pool, never on the runtime's workers.
#pragma once

#include "host/command.h"

namespace voice {

// Clean-up ("vocalfix.py") or notes ("notes.py") by the `tool` header; `mode` "json" runs
// report-only (no output file). Answers {"path", "done"}.
host::Json voice_tool(const host::Request& request);

// One file per voice code, as the harmony script answers: {"files": [{voice, label, path}]}.
host::Json voice_harmony(const host::Request& request);

// Answers {"path"} of the tuned vocal.
host::Json voice_autotune(const host::Request& request);

// The vocal re-sung with the voice model named by the `model` header. Answers {"path"}.
host::Json voice_convert(const host::Request& request);

}  // namespace voice
