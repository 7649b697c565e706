/*
 * Remembers where finished stems lie, in one JSON file that is read afresh for each lookup and
 * rewritten whole for each new entry. A lookup trusts an entry only while its files still exist,
 * then tries the song's default folder, and records what it finds there for next time. A hit
 * becomes a new, already finished job in the process-wide table, so the page can treat it like one
 * that was just run.
 */
#include "stems/stems_index.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>

#include "addons/addon_home.h"
#include "addons/safe_names.h"
#include "files/atomic_write.h"
#include "host/utf8.h"
#include "stems/separation_modes.h"
#include "stems/stem_job.h"

namespace stems {
namespace {

namespace fs = std::filesystem;

// Held over the whole read, change and write of the index. It is not recursive, so nothing called
// under it may call record_separation.
std::mutex index_lock;

void write_stems_index(const host::Json& index) {
  std::error_code ignored;
  fs::create_directories(addons::addon_home(), ignored);
  // Folder names may hold bytes that are not UTF-8; with the default handler dump would throw on
  // them, while this one writes the replacement character.
  const std::string text = index.dump(2, ' ', false, host::Json::error_handler_t::replace);
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  try {
    files::write_atomically(
        stems_index_path(), [bytes](int fd) { files::write_all(fd, bytes); }, 0644);
  } catch (const std::system_error&) {
    // A lost entry only means the stems are looked up in their default folder next time.
  }
}

// Skips elements that are not strings instead of refusing the list; anything but an array gives an
// empty one.
std::vector<std::string> string_elements(const host::Json& list) {
  std::vector<std::string> strings;
  if (!list.is_array()) return strings;
  for (const auto& element : list)
    if (element.is_string()) strings.push_back(element.get<std::string>());
  return strings;
}

// True for an empty list as well, so a caller that needs at least one stem has to test for that
// itself.
bool all_stems_exist(const std::string& folder, const std::vector<std::string>& stems,
                     const std::string& ext) {
  for (const auto& stem : stems)
    if (!addons::entry_exists(fs::path(folder) / (stem + "." + ext))) return false;
  return true;
}

// Modification time in milliseconds since 1970, or null when the file cannot be examined or is
// dated earlier. 1700000000 s and 250000000 ns give 1700000000250.
host::Json created_millis(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return nullptr;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

}  // namespace

std::string separation_key(std::string_view digest, std::string_view mode,
                           std::string_view format) {
  std::string key = std::string(digest) + "-" + std::string(mode);
  if (format != "wav") key += "-" + std::string(format);
  return key;
}

fs::path stems_index_path() { return addons::addon_home() / "stems-index.json"; }

// The parser refuses bytes that are not UTF-8, so text that is not is an empty index too.
host::Json read_stems_index() {
  std::error_code error;
  if (!fs::is_regular_file(stems_index_path(), error)) return host::Json::object();
  std::ifstream file(stems_index_path(), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // The buffer iterators leave the stream's state alone, so this catches a file that could not be
  // opened.
  if (!file) return host::Json::object();
  std::string_view json(text);
  while (json.starts_with("\xEF\xBB\xBF")) json.remove_prefix(3);
  // With exceptions off, bad text yields a discarded value, which is not an object and so falls to
  // the empty index below.
  host::Json index = host::Json::parse(json, nullptr, false);
  if (!index.is_object()) return host::Json::object();
  return index;
}

void record_separation(const std::string& key, const std::string& folder,
                       const std::vector<std::string>& stems, const std::string& ext) {
  std::lock_guard guard(index_lock);
  host::Json index = read_stems_index();
  index[key] = {{"folder", folder}, {"stems", stems}, {"ext", ext}};
  write_stems_index(index);
}

// The paths go into JSON, hence the conversion to valid UTF-8; a repeated stem name keeps one
// entry.
std::map<std::string, std::string> stem_file_map(const std::string& folder,
                                                 const std::vector<std::string>& stems,
                                                 const std::string& ext) {
  std::map<std::string, std::string> files;
  for (const auto& stem : stems)
    files[stem] = host::lossy_utf8((fs::path(folder) / (stem + "." + ext)).string());
  return files;
}

std::optional<host::Json> find_cached_separation(const std::string& key, const std::string& name,
                                                 const std::string& mode_key,
                                                 const std::string& ext) {
  const SeparationMode* mode = separation_mode(mode_key);
  if (mode == nullptr) return std::nullopt;

  std::string folder;
  std::vector<std::string> stems;
  const host::Json index = read_stems_index();
  if (const auto entry = index.find(key); entry != index.end() && entry->is_object()) {
    const auto entry_folder = entry->find("folder");
    folder = entry_folder != entry->end() && entry_folder->is_string()
                 ? entry_folder->get<std::string>()
                 : std::string();
    const auto entry_stems = entry->find("stems");
    if (entry_stems != entry->end()) stems = string_elements(*entry_stems);
  }
  // An entry that is missing, malformed or has lost even one file leads here. The default folder
  // counts only if it holds the full set of stems for the mode; a partial set is no result.
  if (stems.empty() || !all_stems_exist(folder, stems, ext)) {
    const fs::path fallback = addons::stems_root() / (addons::safe_file_name(name) + " (" +
                                                      folder_label(*mode, ext) + ")");
    folder = host::lossy_utf8(fallback.string());
    stems = mode->stems;
    if (!all_stems_exist(folder, stems, ext)) return std::nullopt;
    record_separation(key, folder, stems, ext);
  }

  StemJob job = new_stem_job(name, mode_key, std::string(mode->label), "done", ext);
  job.progress = 1;
  job.stems = stems;
  job.folder = folder;
  job.files = stem_file_map(folder, stems, ext);
  job.cached = true;
  // Serialised before the job is moved into the table; "created" is added to this JSON only and is
  // not part of the stored record.
  host::Json json = job_to_json(job);
  jobs().add(std::make_shared<SharedJob>(std::move(job)));
  json["created"] = created_millis(fs::path(folder) / (stems.front() + "." + ext));
  return json;
}

host::Json lookup_separation(const std::string& digest, const std::string& mode,
                             const std::string& name, const std::string& format) {
  // Normalised before the key is built, so an unknown format shares the WAV key: digest "ab12" and
  // mode "m" give "ab12-m", and "ab12-m-mp3" for MP3.
  const std::string ext = format == "mp3" ? "mp3" : "wav";
  return find_cached_separation(separation_key(digest, mode, ext), name, mode, ext)
      .value_or(host::Json(nullptr));
}

}  // namespace stems
