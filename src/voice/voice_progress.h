// The progress of the voice run that last reported one, read by the page while it waits.
#pragma once

#include "host/command.h"

namespace voice {

// Never clamped and never reset at the end of a run.
void set_voice_progress(double value);

// The value as JSON; null when it is not finite.
host::Json voice_progress();

}  // namespace voice
