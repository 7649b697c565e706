/*
 * Treats each folder directly under the voices root as one voice model, made of a "pth" file and
 * perhaps an "index" file. Listing and lookup read the disk each time, so there is no cache to
 * keep in step. Adding a model first looks for a folder that already holds the same file and
 * reuses it; otherwise it makes a new folder and copies the files in. Names sent to the page are
 * made valid UTF-8.
 */
#include "voice/voice_models.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <locale>
#include <system_error>
#include <vector>

#include "addons/safe_names.h"
#include "files/atomic_write.h"
#include "files/disk.h"
#include "files/regular_file.h"
#include "host/user_folders.h"
#include "host/utf8.h"

namespace voice {
namespace {

namespace fs = std::filesystem;

// Decodes each UTF-8 sequence to a code point, lowers it and encodes it again. "É" is C3 89: the
// lead gives 3, the next byte makes it C9, lowered to E9 and written as C3 A9. Used for sorting
// only, so the result is not shown anywhere.
std::string lower_case(std::string_view name) {
  // Every code point through the UTF-8 locale's mapping, whatever locale the desktop set.
  static const std::locale utf8 = [] {
    // A system without this locale makes the constructor throw; the classic locale then stands in,
    // so sorting still works.
    try {
      return std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(utf8);
  std::string lowered;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<std::uint8_t>(name[i]);
    // The lead byte tells the length of the sequence, and the mask on the next line keeps its
    // payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    // The second condition stops at the end of the text when the last sequence is cut short.
    for (std::size_t k = 1; k < length && i + k < name.size(); ++k)
      c = (c << 6) | (static_cast<std::uint8_t>(name[i + k]) & 0x3F);
    c = static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(c)));
    // The length is chosen anew, because the lower-case letter may need a different number of
    // bytes than the original.
    if (c < 0x80) {
      lowered += static_cast<char>(c);
    } else if (c < 0x800) {
      lowered += static_cast<char>(0xC0 | (c >> 6));
      lowered += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      lowered += static_cast<char>(0xE0 | (c >> 12));
      lowered += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      lowered += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      lowered += static_cast<char>(0xF0 | (c >> 18));
      lowered += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      lowered += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      lowered += static_cast<char>(0x80 | (c & 0x3F));
    }
    i += length;
  }
  return lowered;
}

std::string lower_extension(const fs::path& entry) {
  std::string extension(files::extension_of(entry.filename().string()));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Gives nothing for paths such as "a/" or "..", which have no name that could be joined to another
// folder.
std::optional<fs::path> file_name_of(const fs::path& path) {
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

// Compares in blocks of 64 KiB. Files that cannot be opened count as different, and two empty
// files as equal.
bool same_contents(const fs::path& a, const fs::path& b) {
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  if (!first || !second) return false;
  std::vector<char> x(1 << 16), y(1 << 16);
  for (;;) {
    first.read(x.data(), static_cast<std::streamsize>(x.size()));
    second.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (first.gcount() != second.gcount()) return false;
    if (!std::equal(x.begin(), x.begin() + first.gcount(), y.begin())) return false;
    // Nothing more was read from either file; that means equality only if both truly reached their
    // end, not if a read failed.
    if (first.gcount() == 0) return first.eof() && second.eof();
  }
}

// The first folder of the voices folder that holds this very file: same name, size and bytes.
std::optional<fs::path> folder_holding(const fs::path& pth) {
  const auto name = file_name_of(pth);
  std::error_code error;
  const auto size = fs::file_size(pth, error);
  if (!name || error) return std::nullopt;
  fs::directory_iterator entries(voices_root(), error);
  if (error) return std::nullopt;
  for (const auto& entry : entries) {
    const fs::path candidate = entry.path() / *name;
    std::error_code unreadable;
    // The size is compared first, so that only likely matches are read in full. An entry that
    // cannot be examined is passed over and the search goes on.
    if (fs::exists(candidate, unreadable) && fs::file_size(candidate, unreadable) == size &&
        !unreadable && same_contents(candidate, pth))
      return entry.path();
  }
  return std::nullopt;
}

// Copies from the input's current position to its end. One sendfile call may send less than asked,
// so it repeats until a call returns 0.
void copy_to(int input, int output) {
  for (;;) {
    const ssize_t sent = ::sendfile(output, input, nullptr, 1 << 30);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) throw std::system_error(errno, std::generic_category());
    if (sent == 0) return;
  }
}

}  // namespace

fs::path voices_root() { return host::music_folder() / "Corvessa Voices"; }

// Takes the first file of each kind in directory order, which is not sorted, so a folder with
// several "pth" files has no fixed choice. A folder that cannot be opened gives neither.
ModelFiles find_model_files(const fs::path& folder) {
  ModelFiles found;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return found;
  for (const auto& entry : entries) {
    const std::string extension = lower_extension(entry.path());
    if (extension == "pth" && !found.pth) found.pth = entry.path();
    if (extension == "index" && !found.index) found.index = entry.path();
  }
  return found;
}

// Accepts only the name of an existing entry directly under the voices root. The text check stops
// separators and dot names; the canonical paths then catch a symbolic link that leads elsewhere.
std::optional<fs::path> model_folder(const std::string& model) {
  const fs::path name(model);
  if (model.empty() || model.find('/') != std::string::npos || model == "." || model == "..")
    return std::nullopt;
  std::error_code error;
  const fs::path root = fs::canonical(voices_root(), error);
  if (error) return std::nullopt;
  const fs::path folder = fs::canonical(voices_root() / name, error);
  if (error || folder.parent_path() != root) return std::nullopt;
  // The path is returned as named, not as resolved; the resolved one served only for the check.
  return voices_root() / name;
}

// Ignores case, and a model without a text name sorts as empty, ahead of the others.
bool compare_model_names(const host::Json& a, const host::Json& b) {
  const auto name_of = [](const host::Json& model) {
    const auto name = model.find("name");
    return name != model.end() && name->is_string() ? lower_case(name->get<std::string>())
                                                    : std::string();
  };
  return name_of(a) < name_of(b);
}

host::Json voice_models() {
  host::Json models = host::Json::array();
  std::error_code error;
  fs::directory_iterator entries(voices_root(), error);
  if (error) return models;
  for (const auto& entry : entries) {
    std::error_code not_folder;
    if (!fs::is_directory(entry.path(), not_folder)) continue;
    const ModelFiles files = find_model_files(entry.path());
    // A folder without a "pth" file is no model and is left out; a missing index is only reported
    // as false.
    if (!files.pth) continue;
    models.push_back({{"name", host::lossy_utf8(entry.path().filename().string())},
                      {"index", files.index.has_value()}});
  }
  // Names that differ only in case compare equal and keep the order in which they were found.
  std::stable_sort(models.begin(), models.end(), compare_model_names);
  return models;
}

// Keeps the source's own file name inside the folder, which is what lets folder_holding recognise
// the same file later.
void copy_model_file(const fs::path& source, const fs::path& folder) {
  const auto name = file_name_of(source);
  if (!name) throw host::CommandError("no file name");
  try {
    const files::RegularFile input = files::open_regular_file(source.string());
    files::write_atomically(
        folder / *name, [&input](int fd) { copy_to(input.file.get(), fd); }, 0666);
  } catch (const std::system_error& error) {
    throw host::CommandError("Could not copy " + host::lossy_utf8(source.string()) + ": " +
                             error.code().message());
  }
}

// Returns the name of the folder that holds the model, which may differ from the requested name
// when a folder is reused or a free name had to be chosen.
std::string voice_add_model(const std::string& pth, const std::optional<std::string>& index,
                            const std::string& name) {
  files::refuse_nul(pth, "Could not copy ");
  if (index) files::refuse_nul(*index, "Could not copy ");
  // An empty index path counts as none given.
  const bool has_index = index && !index->empty();
  if (const auto reused = folder_holding(pth)) {
    // A reused folder gains the index only if it has none yet; an existing one is kept. The file
    // name is tested here so that an unusable index path is passed over instead of failing in
    // copy_model_file.
    if (!find_model_files(*reused).index && has_index && file_name_of(*index))
      copy_model_file(*index, *reused);
    return host::lossy_utf8(reused->filename().string());
  }
  const fs::path folder = addons::free_model_folder(voices_root(), addons::safe_file_name(name));
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw host::CommandError(error.message());
  copy_model_file(pth, folder);
  if (has_index) copy_model_file(*index, folder);
  return host::lossy_utf8(folder.filename().string());
}

}  // namespace voice
