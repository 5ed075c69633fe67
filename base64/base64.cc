#include "base64/base64.h"

#include <stddef.h>

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

// constexpr, so that the decode table below is built from it at compile time
// by every compiler (a plain const array is no constant expression).
constexpr char base64Chars[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

constexpr uint8_t kNotInAlphabet = 0xFF;

// Indexed by the unsigned byte value, so the test depends on no locale.
constexpr std::array<uint8_t, 256> makeDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (auto& entry : table) entry = kNotInAlphabet;
  for (uint8_t v = 0; v < 64; ++v)
    table[static_cast<unsigned char>(base64Chars[v])] = v;
  return table;
}
constexpr std::array<uint8_t, 256> kDecodeTable = makeDecodeTable();

constexpr uint64_t kMaxCount = std::numeric_limits<uint32_t>::max();

void encodeGroup(const unsigned char* in, char* out) {
  const uint32_t bits = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
  out[0] = base64Chars[bits >> 18];
  out[1] = base64Chars[(bits >> 12) & 63];
  out[2] = base64Chars[(bits >> 6) & 63];
  out[3] = base64Chars[bits & 63];
}

}  // namespace

std::string base64Encode(const unsigned char* bytes, uint32_t count) {
  const uint64_t length = 4 * ((uint64_t{count} + 2) / 3);
  if (length > kMaxCount)
    throw std::length_error("base64Encode: text longer than 4 GiB");
  std::string text(static_cast<size_t>(length), '\0');
  char* out = text.data();
  const uint32_t whole = count - count % 3;
  for (uint32_t i = 0; i < whole; i += 3, out += 4) encodeGroup(bytes + i, out);
  const uint32_t left = count - whole;
  if (left > 0) {
    const unsigned char last[3] = {bytes[whole],
                                   left == 2 ? bytes[whole + 1] : uint8_t{0}, 0};
    encodeGroup(last, out);
    out[3] = '=';
    if (left == 1) out[2] = '=';
  }
  return text;
}

ByteString base64Decode(std::string_view text) {
  // Past this many characters the data could no longer be counted in 32 bits.
  constexpr uint64_t kLongestText = 4 * ((kMaxCount + 2) / 3) + 1;
  const std::string_view countable = text.substr(0, static_cast<size_t>(
      std::min<uint64_t>(text.size(), kLongestText)));
  // Sized once for the longest possible result and cut to what was decoded:
  // the bytes past the end of the data are never written.
  ByteString decoded;
  decoded.storage.resize(countable.size() / 4 * 3 + 2);
  unsigned char* const begin = reinterpret_cast<unsigned char*>(decoded.storage.data());
  unsigned char* out = begin;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(countable.data());
  const unsigned char* const end = in + countable.size();
  for (; end - in >= 4; in += 4, out += 3) {
    const uint32_t v0 = kDecodeTable[in[0]], v1 = kDecodeTable[in[1]],
                   v2 = kDecodeTable[in[2]], v3 = kDecodeTable[in[3]];
    if ((v0 | v1 | v2 | v3) & 0x80) break;  // only kNotInAlphabet has bit 7
    const uint32_t bits = (v0 << 18) | (v1 << 12) | (v2 << 6) | v3;
    out[0] = static_cast<unsigned char>(bits >> 16);
    out[1] = static_cast<unsigned char>(bits >> 8);
    out[2] = static_cast<unsigned char>(bits);
  }
  // The last group: up to three accepted characters before the data end.
  uint32_t tail[3] = {0, 0, 0};
  size_t k = 0;
  while (k < 3 && in + k < end && kDecodeTable[in[k]] != kNotInAlphabet) {
    tail[k] = kDecodeTable[in[k]];
    ++k;
  }
  if (k >= 2) *out++ = static_cast<unsigned char>((tail[0] << 2) | (tail[1] >> 4));
  if (k == 3) *out++ = static_cast<unsigned char>((tail[1] << 4) | (tail[2] >> 2));
  if (countable.size() < text.size() && in + k == end &&
      kDecodeTable[static_cast<unsigned char>(text[countable.size()])] != kNotInAlphabet)
    throw std::length_error("base64Decode: data longer than 4 GiB");
  decoded.storage.resize(static_cast<size_t>(out - begin));
  return decoded;
}
