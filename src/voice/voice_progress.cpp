/*
 * Keeps one progress number for the whole process behind a mutex, so one thread can write it while
 * another reads it.
 */
#include "voice/voice_progress.h"

#include <cmath>
#include <mutex>

namespace voice {
namespace {

std::mutex progress_lock;
double progress = 0;

}  // namespace

void set_voice_progress(double value) {
  std::lock_guard guard(progress_lock);
  progress = value;
}

host::Json voice_progress() {
  std::lock_guard guard(progress_lock);
  return std::isfinite(progress) ? host::Json(progress) : host::Json(nullptr);
}

}  // namespace voice
