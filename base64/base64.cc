#include "base64/base64.h"

#include <stddef.h>
#include <string.h>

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

// Two characters for each 12-bit value, so one lookup makes half a group.
struct CharPairs {
  char pair[4096][2];
};
constexpr CharPairs makeCharPairs() {
  CharPairs pairs{};
  for (int v = 0; v < 4096; ++v) {
    pairs.pair[v][0] = base64Chars[v >> 6];
    pairs.pair[v][1] = base64Chars[v & 63];
  }
  return pairs;
}
constexpr CharPairs kCharPairs = makeCharPairs();

// Four characters of the three bytes at `in`.
inline void encodeGroup(const unsigned char* in, char* out) {
  const uint32_t bits = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
  memcpy(out, kCharPairs.pair[bits >> 12], 2);
  memcpy(out + 2, kCharPairs.pair[bits & 0xFFF], 2);
}

// Sixteen characters of the twelve bytes at `in`, unrolled so that the loads
// of one group overlap the lookups of the others.
inline void encodeFourGroups(const unsigned char* in, char* out) {
  encodeGroup(in, out);
  encodeGroup(in + 3, out + 4);
  encodeGroup(in + 6, out + 8);
  encodeGroup(in + 9, out + 12);
}

bool inAlphabet(char c) {
  return kDecodeTable[static_cast<unsigned char>(c)] != kNotInAlphabet;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kBigEndian = true;
#else
constexpr bool kBigEndian = false;  // x86, ARM, and every Windows target
#endif

// The 12 bits of two characters, indexed by the pair as this machine loads
// it in 16 bits: one lookup for half a group. Of the 128 KiB table the
// alphabet's pairs touch 12 KiB, little enough to stay cached beside the
// text streaming through; 32-bit entries touch twice that and lost at
// 64 MiB. A pair with a character outside the alphabet holds -1, whose sign
// extension sets every bit above a group's 24 wherever the pair is shifted
// to, so one test of a block's groups finds it.
struct PairValues {
  int16_t value[65536];
};
constexpr PairValues makePairValues() {
  PairValues pairs{};
  for (int i = 0; i < 65536; ++i) {
    const uint8_t first = kDecodeTable[kBigEndian ? i >> 8 : i & 0xFF];
    const uint8_t second = kDecodeTable[kBigEndian ? i & 0xFF : i >> 8];
    pairs.value[i] = first == kNotInAlphabet || second == kNotInAlphabet
                         ? -1
                         : static_cast<int16_t>(first << 6 | second);
  }
  return pairs;
}
constexpr PairValues kPairValues = makePairValues();

constexpr uint32_t kRejected = 0xFF000000;

inline uint32_t pairBits(const unsigned char* in) {
  uint16_t pair;
  memcpy(&pair, in, 2);
  return static_cast<uint32_t>(int32_t{kPairValues.value[pair]});
}

// The group's 24 bits, its first byte highest, or kRejected set.
inline uint32_t groupBits(const unsigned char* in) {
  return pairBits(in) << 12 | pairBits(in + 2);
}

// The word whose bytes in memory are those of `highFirst` from the highest.
constexpr uint64_t inMemoryOrder(uint64_t highFirst) {
  if (kBigEndian) return highFirst;
  const uint64_t x = highFirst;
  return (x >> 56) | (x >> 40 & 0xFF00) | (x >> 24 & 0xFF0000) | (x >> 8 & 0xFF000000) |
         (x & 0xFF000000) << 8 | (x & 0xFF0000) << 24 | (x & 0xFF00) << 40 | x << 56;
}

// Writes the group's three bytes and a zero byte at `out`, which has room for
// four; the zero is the next group's to overwrite or lies past the data.
inline void storeGroup(uint32_t bits, unsigned char* out) {
  const uint64_t word = inMemoryOrder(uint64_t{bits} << 40);
  memcpy(out, &word, 4);
}

// Writes two groups' six bytes and two zero bytes at `out` in one store.
inline void storeTwoGroups(uint32_t first, uint32_t second, unsigned char* out) {
  const uint64_t word = inMemoryOrder(uint64_t{first} << 40 | uint64_t{second} << 16);
  memcpy(out, &word, 8);
}

// Decodes the four characters at `in` to three bytes at `out`, unless one
// of them is outside the alphabet: then it writes nothing and says false.
inline bool decodeGroup(const unsigned char* in, unsigned char* out) {
  const uint32_t bits = groupBits(in);
  if (bits & kRejected) return false;
  storeGroup(bits, out);
  return true;
}

// The same for 32 characters and 24 bytes, all or nothing: one test for
// eight groups, which measured faster than one for four. Every character is
// read before the first store, and the last store ends 26 bytes on, short
// of the 32 characters read (in place) and within the room's 2 spare bytes.
inline bool decodeEightGroups(const unsigned char* in, unsigned char* out) {
  const uint32_t b0 = groupBits(in), b1 = groupBits(in + 4),
                 b2 = groupBits(in + 8), b3 = groupBits(in + 12),
                 b4 = groupBits(in + 16), b5 = groupBits(in + 20),
                 b6 = groupBits(in + 24), b7 = groupBits(in + 28);
  if ((b0 | b1 | b2 | b3 | b4 | b5 | b6 | b7) & kRejected) return false;
  storeTwoGroups(b0, b1, out);
  storeTwoGroups(b2, b3, out + 6);
  storeTwoGroups(b4, b5, out + 12);
  storeTwoGroups(b6, b7, out + 18);
  return true;
}

}  // namespace

uint32_t base64EncodedLength(uint32_t count) {
  const uint64_t length = 4 * ((uint64_t{count} + 2) / 3);
  if (length > kMaxCount)
    throw std::length_error("base64Encode: text longer than 4 GiB");
  return static_cast<uint32_t>(length);
}

void base64EncodeTo(const unsigned char* bytes, uint32_t count, char* out) {
  const unsigned char* const whole = bytes + (count - count % 3);
  for (; whole - bytes >= 12; bytes += 12, out += 16) encodeFourGroups(bytes, out);
  for (; bytes != whole; bytes += 3, out += 4) encodeGroup(bytes, out);
  const uint32_t left = count % 3;
  if (left > 0) {
    const unsigned char last[3] = {bytes[0], left == 2 ? bytes[1] : uint8_t{0}, 0};
    encodeGroup(last, out);
    out[3] = '=';
    if (left == 1) out[2] = '=';
  }
}

namespace {

void plainResize(std::string& storage, size_t size) { storage.resize(size); }

}  // namespace

std::string base64Encode(const unsigned char* bytes, uint32_t count) {
  return base64Encode(bytes, count, plainResize);
}

std::string base64Encode(const unsigned char* bytes, uint32_t count,
                         SizeStorage sizeStorage) {
  std::string text;
  sizeStorage(text, base64EncodedLength(count));
  base64EncodeTo(bytes, count, text.data());
  return text;
}

size_t base64DecodeRoom(size_t length) { return length / 4 * 3 + 2; }

size_t base64DecodeTo(std::string_view text, unsigned char* const begin) {
  unsigned char* out = begin;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = in + text.size();
  while (end - in >= 32 && decodeEightGroups(in, out)) {
    in += 32;
    out += 24;
  }
  for (; end - in >= 4 && decodeGroup(in, out); in += 4) out += 3;
  // The last group: up to three accepted characters before the data end.
  uint32_t tail[3] = {0, 0, 0};
  size_t k = 0;
  while (k < 3 && in + k < end && kDecodeTable[in[k]] != kNotInAlphabet) {
    tail[k] = kDecodeTable[in[k]];
    ++k;
  }
  if (k >= 2) *out++ = static_cast<unsigned char>((tail[0] << 2) | (tail[1] >> 4));
  if (k == 3) *out++ = static_cast<unsigned char>((tail[1] << 4) | (tail[2] >> 2));
  return static_cast<size_t>(out - begin);
}

namespace {

// Past this many characters the data could no longer be counted in 32 bits.
constexpr uint64_t kLongestText = 4 * ((kMaxCount + 2) / 3) + 1;

std::string_view countablePart(std::string_view text) {
  return text.substr(0, static_cast<size_t>(std::min<uint64_t>(text.size(), kLongestText)));
}

// A full count means every whole group was accepted; the data go on past
// the countable text when its lone last character and the next one are
// accepted too.
void checkCount(std::string_view text, std::string_view countable, size_t count) {
  if (countable.size() < text.size() && count == kMaxCount &&
      inAlphabet(countable.back()) && inAlphabet(text[countable.size()]))
    throw std::length_error("base64Decode: data longer than 4 GiB");
}

}  // namespace

ByteString base64Decode(std::string_view text) {
  const std::string_view countable = countablePart(text);
  // Sized once for the longest possible result and cut to what was decoded.
  ByteString decoded;
  decoded.storage.resize(base64DecodeRoom(countable.size()));
  const size_t count = base64DecodeTo(
      countable, reinterpret_cast<unsigned char*>(decoded.storage.data()));
  checkCount(text, countable, count);
  decoded.storage.resize(count);
  return decoded;
}

uint32_t base64DecodeInPlace(char* text, size_t length) {
  const std::string_view whole(text, length);
  const std::string_view countable = countablePart(whole);
  const size_t count =
      base64DecodeTo(countable, reinterpret_cast<unsigned char*>(text));
  checkCount(whole, countable, count);
  text[count] = '\0';
  return static_cast<uint32_t>(count);
}
