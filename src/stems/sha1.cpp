// SHA-1 (FIPS 180-4) of our own: a library digest keeps process-wide state from its first use
// that is never released, which a leak checker rightly reports.
#include "stems/sha1.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace stems {
namespace {

using Block = std::array<std::uint8_t, 64>;

std::uint32_t big_endian_word(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

void compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* block) {
  std::uint32_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = big_endian_word(block + 4 * t);
  for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  auto [a, b, c, d, e] = state;
  for (int t = 0; t < 80; ++t) {
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

std::string sha1_hex(const host::Bytes& bytes) {
  std::array<std::uint32_t, 5> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  const std::size_t whole_blocks = bytes.size() / 64;
  for (std::size_t i = 0; i < whole_blocks; ++i) compress(state, bytes.data() + 64 * i);

  // The rest, a 1 bit, zeros, and the length in bits: one block, or two when it does not fit.
  std::array<Block, 2> tail{};
  const std::size_t rest = bytes.size() % 64;
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(64 * whole_blocks), bytes.end(),
            tail[0].begin());
  tail[0][rest] = 0x80;
  const std::size_t tail_blocks = rest < 56 ? 1 : 2;
  const std::uint64_t bit_length = static_cast<std::uint64_t>(bytes.size()) * 8;
  std::uint8_t* length_field = tail[tail_blocks - 1].data() + 56;
  for (int i = 0; i < 8; ++i)
    length_field[i] = static_cast<std::uint8_t>(bit_length >> (56 - 8 * i));
  for (std::size_t i = 0; i < tail_blocks; ++i) compress(state, tail[i].data());

  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint32_t word : state) {
    for (int shift = 28; shift >= 0; shift -= 4) text += hex[(word >> shift) & 0xF];
  }
  return text;
}

}  // namespace stems
