/*
 * Looks up separation modes in a fixed table and builds the label used for their output folders.
 */
#include "stems/separation_modes.h"

#include <array>

namespace stems {

const SeparationMode* separation_mode(std::string_view key) {
  // Static, so the returned pointer stays valid after the call; C++ makes its first construction
  // safe when several threads arrive together.
  static const std::array<SeparationMode, 4> modes{{
      {"2", "htdemucs_ft", true, "vocals + instrumental", {"vocals", "instrumental"}},
      {"4", "htdemucs_ft", false, "4 stems", {"drums", "bass", "other", "vocals"}},
      {"4fast", "htdemucs", false, "4 stems fast", {"drums", "bass", "other", "vocals"}},
      {"6",
       "htdemucs_6s",
       false,
       "6 stems",
       {"drums", "bass", "other", "vocals", "guitar", "piano"}},
  }};
  for (const auto& mode : modes)
    if (mode.key == key) return &mode;
  return nullptr;
}

// Mode "4" gives "4 stems, mp3" for "mp3" and plain "4 stems" for "wav".
std::string folder_label(const SeparationMode& mode, std::string_view ext) {
  std::string label(mode.label);
  if (ext == "mp3") label += ", mp3";
  return label;
}

}  // namespace stems
