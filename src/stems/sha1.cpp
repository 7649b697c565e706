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

// One round. The state is not moved along: the new first word lands in `e` and the rotated
// second in `b`, and the next round names the five words one place further on.
template <typename Mix>
void round(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
           std::uint32_t word, std::uint32_t constant, Mix mix) {
  e += std::rotl(a, 5) + mix(b, c, d) + constant + word;
  b = std::rotl(b, 30);
}

// The message word of round `t`. Only sixteen are kept: from the seventeenth round on, each
// round makes its word in the place of the one it no longer needs.
std::uint32_t message_word(std::uint32_t* w, int t) {
  if (t < 16) return w[t];
  std::uint32_t& word = w[t & 15];
  word = std::rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ word, 1);
  return word;
}

// Twenty rounds of one kind from round `first`, five at a time, after which every word of the
// state is in its place again.
template <typename Mix>
void twenty_rounds(std::array<std::uint32_t, 5>& v, std::uint32_t* w, int first,
                   std::uint32_t constant, Mix mix) {
  auto& [a, b, c, d, e] = v;
  for (int t = first; t < first + 20; t += 5) {
    round(a, b, c, d, e, message_word(w, t), constant, mix);
    round(e, a, b, c, d, message_word(w, t + 1), constant, mix);
    round(d, e, a, b, c, message_word(w, t + 2), constant, mix);
    round(c, d, e, a, b, message_word(w, t + 3), constant, mix);
    round(b, c, d, e, a, message_word(w, t + 4), constant, mix);
  }
}

void compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* block) {
  std::uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = big_endian_word(block + 4 * t);
  const auto choose = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & y) | (~x & z);
  };
  const auto parity = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; };
  const auto majority = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & y) | (x & z) | (y & z);
  };
  std::array<std::uint32_t, 5> v = state;
  twenty_rounds(v, w, 0, 0x5A827999, choose);
  twenty_rounds(v, w, 20, 0x6ED9EBA1, parity);
  twenty_rounds(v, w, 40, 0x8F1BBCDC, majority);
  twenty_rounds(v, w, 60, 0xCA62C1D6, parity);
  for (int i = 0; i < 5; ++i) state[i] += v[i];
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
