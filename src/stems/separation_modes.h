// The separation modes: which model each runs, and the stems it makes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stems {

struct SeparationMode {
  std::string_view key;
  std::string_view model;
  bool two_stems;  // passes the bare "--two-stems" flag
  std::string_view label;
  std::vector<std::string> stems;
};

// The row for the key (compared exactly), or null.
const SeparationMode* separation_mode(std::string_view key);

// The label, with ", mp3" added for MP3 stems: the output folder's label.
std::string folder_label(const SeparationMode& mode, std::string_view ext);

}  // namespace stems
