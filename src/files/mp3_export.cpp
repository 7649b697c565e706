#include "files/mp3_export.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "files/atomic_write.h"
#include "files/disk.h"
#include "files/mp3_encoder.h"
#include "files/mp3_meter.h"
#include "files/temporary_files.h"

namespace files {
namespace {

constexpr std::size_t CHANNELS = 2;

// One encode under way: its file, the encoder and the meter, and how far it has come.
struct Mp3Save {
  Mp3Save(const std::string& path, int rate, int kbps, std::uint64_t frames)
      : file(std::make_unique<AtomicFile>(path, shared_file_mode())),
        encoder(rate, kbps),
        meter(rate, frames, encoder.delay_frames()),
        frame_count(frames) {}

  std::unique_ptr<AtomicFile> file;
  Mp3Encoder encoder;
  Mp3Meter meter;
  std::uint64_t frame_count;
  std::uint64_t frames_sent = 0;
  std::uint64_t bytes_written = 0;
  bool finished = false;
  std::vector<std::uint8_t> made;

  // Writes what the encoder made and measures it, the information frame's placeholder aside.
  void keep_made() {
    write_all(file->fd(), made);
    const std::uint64_t placeholder = encoder.info_frame_bytes();
    const std::uint64_t skipped = bytes_written < placeholder ? placeholder - bytes_written : 0;
    if (skipped < made.size())
      meter.add(std::span(made).subspan(static_cast<std::size_t>(skipped)));
    bytes_written += made.size();
    made.clear();
  }
};

// The encodes under way, by target path; a piece holds the lock while it is encoded, so the
// pieces of one file follow each other whatever threads they arrive on.
struct Mp3Saves {
  // The record of temporaries is made first, so it outlives the saves, whose files it removes
  // when one is left unfinished at exit.
  Mp3Saves() { forget_temporary({}); }

  std::mutex lock;
  std::map<std::string, std::unique_ptr<Mp3Save>> saves;
};

// The encode's memory goes back to the system at once: it was taken piece by piece on whatever
// threads the pieces came on, and the allocator would otherwise keep it in their arenas, an
// export's worth more after every export.
void end_save(Mp3Saves& all, const std::string& path) {
  all.saves.erase(path);
  ::malloc_trim(0);
}

Mp3Saves& mp3_saves() {
  static Mp3Saves saves;
  return saves;
}

std::uint64_t number_header(const host::Request& request, std::string_view name) {
  const std::string text = host::header_arg(request, name).value_or("");
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw host::CommandError("no " + std::string(name) + " given for the MP3");
  return value;
}

int small_number_header(const host::Request& request, std::string_view name) {
  const std::uint64_t value = number_header(request, name);
  if (value > 1'000'000) throw host::CommandError("no " + std::string(name) + " given for the MP3");
  return static_cast<int>(value);
}

void write_at_start(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) throw std::system_error(errno, std::generic_category());
    done += static_cast<std::size_t>(wrote);
  }
}

// The frames of a piece, which must fit the mix.
std::size_t frames_of(const Mp3Save& save, const host::Bytes& body) {
  if (body.size() % (CHANNELS * sizeof(float)) != 0)
    throw host::CommandError("the MP3's piece holds a part of a frame");
  const std::size_t count = body.size() / (CHANNELS * sizeof(float));
  if (save.frames_sent + count > save.frame_count)
    throw host::CommandError("the MP3's pieces hold more frames than the mix");
  return count;
}

host::Json finished(Mp3Save& save) {
  if (save.frames_sent != save.frame_count)
    throw host::CommandError("the MP3's pieces hold fewer frames than the mix");
  save.encoder.finish(save.made);
  save.keep_made();
  const std::vector<std::uint8_t> info = save.encoder.info_frame();
  if (info.size() != save.encoder.info_frame_bytes())
    throw host::CommandError("MP3 encoding failed: its information frame changed size");
  write_at_start(save.file->fd(), info);
  const Mp3Figures figures = save.meter.finish();
  save.finished = true;
  host::Json lufs = nullptr;
  if (std::isfinite(figures.loudness_lufs)) lufs = figures.loudness_lufs;
  return {{"bytes", save.bytes_written}, {"lufs", lufs}, {"truePeakDb", figures.true_peak_dbtp}};
}

}  // namespace

host::Json encode_mp3(const host::Request& request) {
  const std::optional<std::string> path = host::header_arg(request, "path");
  if (!path || path->empty()) throw host::CommandError("no file name given");
  refuse_nul(*path, "Could not save ");
  Mp3Saves& all = mp3_saves();
  const std::lock_guard lock(all.lock);
  const auto found = all.saves.find(*path);
  Mp3Save* save = found == all.saves.end() ? nullptr : found->second.get();
  if (host::header_arg(request, "cancel") == "1") {
    end_save(all, *path);
    return nullptr;
  }
  try {
    if (host::header_arg(request, "keep") == "1") {
      if (!save || !save->finished) throw host::CommandError("the MP3 is not finished");
      save->file->commit();
      end_save(all, *path);
      return nullptr;
    }
    const std::uint64_t frame = number_header(request, "frame");
    if (frame == 0) {
      all.saves.erase(*path);
      auto fresh = std::make_unique<Mp3Save>(*path, small_number_header(request, "rate"),
                                             small_number_header(request, "kbps"),
                                             number_header(request, "frames"));
      save = all.saves.emplace(*path, std::move(fresh)).first->second.get();
    } else if (!save || save->finished || save->frames_sent != frame) {
      throw host::CommandError("its pieces came out of order");
    }
    const host::Bytes& body = host::body_bytes(request);
    const std::size_t count = frames_of(*save, body);
    save->encoder.encode(body.data(), count, save->made);
    save->frames_sent += count;
    save->keep_made();
    if (host::header_arg(request, "last") == "1") return finished(*save);
  } catch (const host::CommandError& error) {
    end_save(all, *path);
    throw host::CommandError("Could not save " + *path + ": " + error.what());
  } catch (const std::system_error& error) {
    end_save(all, *path);
    throw host::CommandError("Could not save " + *path + ": " + error.code().message());
  }
  return nullptr;
}

}  // namespace files
