// 32-bit float WAV bytes for the tool tests, and their samples read back.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/command.h"

namespace float_wav_test {

template <typename T>
inline void put(host::Bytes& out, T value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

inline void put_tag(host::Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A stereo 32-bit float WAV at 44.1 kHz, as the page sends songs to the tools.
inline host::Bytes float_wav(const std::vector<float>& interleaved) {
  host::Bytes wav;
  const auto data_bytes = static_cast<std::uint32_t>(interleaved.size() * 4);
  wav.reserve(44 + data_bytes);
  put_tag(wav, "RIFF");
  put<std::uint32_t>(wav, 4 + 24 + 8 + data_bytes);
  put_tag(wav, "WAVE");
  put_tag(wav, "fmt ");
  put<std::uint32_t>(wav, 16);
  put<std::uint16_t>(wav, 3);
  put<std::uint16_t>(wav, 2);
  put<std::uint32_t>(wav, 44100);
  put<std::uint32_t>(wav, 44100 * 8);
  put<std::uint16_t>(wav, 8);
  put<std::uint16_t>(wav, 32);
  put_tag(wav, "data");
  put<std::uint32_t>(wav, data_bytes);
  for (const float v : interleaved) put(wav, v);
  return wav;
}

// The samples of its data chunk, interleaved.
inline std::vector<float> wav_samples(const host::Bytes& wav) {
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    std::uint32_t size;
    std::memcpy(&size, &wav[at + 4], 4);
    if (std::memcmp(&wav[at], "data", 4) == 0) {
      std::vector<float> samples(size / 4);
      std::memcpy(samples.data(), &wav[at + 8], size);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace float_wav_test
