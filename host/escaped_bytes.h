// A word-at-a-time look for the bytes that JSON strings treat apart.
#ifndef SEALHOST_HOST_ESCAPED_BYTES_H_
#define SEALHOST_HOST_ESCAPED_BYTES_H_

#include <stdint.h>
#include <string.h>

// Whether any of the eight bytes at `bytes` is below 0x20, a quotation mark
// or a backslash: the bytes a JSON writer escapes, and the only ones that
// end or interrupt a run of string characters. Exact, not a hint.
inline bool hasEscapedByte(const char* bytes) {
  uint64_t word;
  memcpy(&word, bytes, 8);
  constexpr uint64_t kOnes = ~uint64_t{0} / 255, kHighs = kOnes * 0x80;
  const uint64_t quote = word ^ (kOnes * '"'), backslash = word ^ (kOnes * '\\');
  const uint64_t below = (word - kOnes * 0x20) & ~word;
  const uint64_t isQuote = (quote - kOnes) & ~quote;
  const uint64_t isBackslash = (backslash - kOnes) & ~backslash;
  return ((below | isQuote | isBackslash) & kHighs) != 0;
}

#endif  // SEALHOST_HOST_ESCAPED_BYTES_H_
