/*
 * Turns what the closed libraries hand back into std::string, and host lengths into their 32-bit
 * counts. A null pointer with a nonzero count throws logic_error, and a length or count that
 * cannot be used throws length_error. Commands catch both as standard exceptions and answer them
 * with their exception codes.
 */
#include "host/commands/library_result.h"

#include <limits>
#include <stdexcept>

namespace {

[[noreturn]] void refuseNullPointer(uint32_t count) {
  throw std::logic_error("the library returned a null pointer with a count of " +
                         std::to_string(count));
}

}  // namespace

void requireBytes(const void* bytes, uint32_t count) {
  if (!bytes && count != 0) refuseNullPointer(count);
}

std::string takeCountedText(const char* bytes, uint32_t count) {
  requireBytes(bytes, count);
  return count == 0 ? std::string() : std::string(bytes, count);
}

std::string takeTerminatedText(const char* bytes, uint32_t count) {
  if (!bytes) {
    // With a null pointer, a count of 1 means an empty text whose only byte would have been the
    // terminator.
    if (count == 1) return std::string();
    refuseNullPointer(count);
  }
  if (count == 0)
    throw std::length_error("the library returned a count of 0 for a text that "
                            "must end in a zero byte");
  return std::string(bytes, count - 1);
}

uint32_t libraryCount(size_t length) {
  if (length > std::numeric_limits<uint32_t>::max())
    throw std::length_error("a text of " + std::to_string(length) +
                            " bytes is longer than the library takes");
  return static_cast<uint32_t>(length);
}
