// Where a recording or a bounce is saved: a free WAV name in "Recordings" or "Bounces" below the
// stems root. The file itself is written later by save_file.
#pragma once

#include <string>
#include <string_view>

namespace stems {

// Letters and digits of any script and the nine characters " -_().,&'" stay; every other
// character becomes "_"; the result is trimmed.
std::string media_base_name(std::string_view name);

// Creates the kind's folder and answers the first free "{base}.wav" or "{base} ({n}).wav" in it.
std::string media_path(const std::string& kind, const std::string& name);

}  // namespace stems
