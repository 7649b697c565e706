// The stems index: every finished separation under its cache key, so that the same audio asked
// for again with the same mode and format reuses the stems.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command.h"

namespace stems {

// "{digest}-{mode}" for WAV stems, "{digest}-{mode}-{format}" otherwise.
std::string separation_key(std::string_view digest, std::string_view mode, std::string_view format);

// add-on home / "stems-index.json"
std::filesystem::path stems_index_path();

// The index object; empty when the file is missing, unreadable, not UTF-8 or not an object.
host::Json read_stems_index();

// Sets one entry {"ext", "folder", "stems"}; failures to write are ignored. Concurrent callers
// are serialised so that no entry is lost.
void record_separation(const std::string& key, const std::string& folder,
                       const std::vector<std::string>& stems, const std::string& ext);

// Stem name to folder / "{stem}.{ext}".
std::map<std::string, std::string> stem_file_map(const std::string& folder,
                                                 const std::vector<std::string>& stems,
                                                 const std::string& ext);

// An earlier complete result for the key (or in the song's default folder), registered as a new
// finished job; its JSON with "created", or none.
std::optional<host::Json> find_cached_separation(const std::string& key, const std::string& name,
                                                 const std::string& mode, const std::string& ext);

// The command `stems_lookup`: MP3 stems for the format "mp3" exactly, WAV otherwise; the job of
// an earlier result, or null.
host::Json lookup_separation(const std::string& digest, const std::string& mode,
                             const std::string& name, const std::string& format);

}  // namespace stems
