// Base64 of RFC 4648, section 4: a strict encoder and a lenient decoder.
#ifndef SEALHOST_BASE64_BASE64_H_
#define SEALHOST_BASE64_BASE64_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

#include "base64/byte_string.h"

// The standard alphabet: the character at position v stands for the 6-bit
// value v. The pad character "=" is not part of it.
extern const char base64Chars[65];

// Encodes `count` bytes at `bytes` as padded base64 text on one line: exactly
// 4 * ceil(count / 3) characters, no line break, no whitespace. A count of 0
// reads nothing at `bytes`. Throws std::length_error when the text would be
// longer than a 32-bit count can hold, and std::bad_alloc when memory runs out.
std::string base64Encode(const unsigned char* bytes, uint32_t count);

// How the text's storage is sized before it is written: it makes the
// empty `storage` `size` characters long. The default is storage.resize(size);
// a caller passes its own to place a large result (in large pages, say).
using SizeStorage = void (*)(std::string& storage, size_t size);

// base64Encode with the text's storage sized by `sizeStorage`.
std::string base64Encode(const unsigned char* bytes, uint32_t count,
                         SizeStorage sizeStorage);

// Decodes `text` leniently: it never reports an error. The data end quietly at
// the first "=" (wherever it stands), at the first byte outside the alphabet
// (space, CR, LF, zero, "-", "_", every byte from 0x80 up) or at the end of the
// text; nothing after that is read. A final group of k accepted characters
// gives k - 1 bytes, a lone character none; pad bits are dropped whatever their
// value. Throws only std::bad_alloc (memory) and std::length_error (a result
// longer than a 32-bit count).
ByteString base64Decode(std::string_view text);


// Decodes the `length` characters at `text` by the rules of base64Decode
// where they stand, for a text that is not needed after: the data take the
// place of the text's first characters and one zero byte follows them, as
// in a ByteString. `text` has room for `length` + 1 characters (a
// NUL-terminated text has). Returns the data's count; throws
// std::length_error as base64Decode does.
uint32_t base64DecodeInPlace(char* text, size_t length);

// The buffer layer under the calls above, for callers that own the
// memory the result goes to (a buffer sized once, reused, or of large pages).

// The exact length of the text of `count` bytes: 4 * ceil(count / 3). Throws
// std::length_error, as base64Encode does, when it exceeds a 32-bit count.
uint32_t base64EncodedLength(uint32_t count);

// Writes the text of `count` bytes at `bytes` to `text`, which has room for
// base64EncodedLength(count) characters; no terminator is written. A count of
// 0 touches neither buffer.
void base64EncodeTo(const unsigned char* bytes, uint32_t count, char* text);

// The room base64DecodeTo needs for a text of `length` characters: 3 bytes per
// whole group of 4 characters, and 2 more.
size_t base64DecodeRoom(size_t length);

// Decodes `text` by the rules of base64Decode into `bytes`, which has room
// for base64DecodeRoom(text.size()) bytes, and returns how many it wrote. It
// sets no limit on the count: that is the caller's. The room past the decoded
// bytes may be overwritten with zero bytes. `bytes` may also be the text's
// own first character: every byte is written behind the characters still to
// be read, and none past the text's end.
size_t base64DecodeTo(std::string_view text, unsigned char* bytes);

#endif  // SEALHOST_BASE64_BASE64_H_
