// Taking what a library hands back without trusting its counts: every pointer
// is tested against its count before a byte is read.
#ifndef SEALHOST_HOST_COMMANDS_LIBRARY_RESULT_H_
#define SEALHOST_HOST_COMMANDS_LIBRARY_RESULT_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

// Throws std::logic_error when `bytes` is null while `count` is not 0.
void requireBytes(const void* bytes, uint32_t count);

// All `count` bytes at `bytes`, zero bytes included.
// Throws std::logic_error for a null pointer with a nonzero count.
std::string takeCountedText(const char* bytes, uint32_t count);

// The `count` - 1 bytes at `bytes` before the terminating zero that `count`
// includes. A null pointer is an empty text for a count of 1 and a
// std::logic_error for any other count; a count of 0 leaves no terminator to
// drop and throws std::length_error.
std::string takeTerminatedText(const char* bytes, uint32_t count);

// `length` as a 32-bit library count. Throws std::length_error beyond it.
uint32_t libraryCount(size_t length);

#endif  // SEALHOST_HOST_COMMANDS_LIBRARY_RESULT_H_
