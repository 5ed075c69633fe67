/*
 * Narrows NUL-terminated 16-bit units to one byte each, refusing null input and any unit of 256 or
 * more.
 */
#include "tests/standins/path_units.h"

namespace standin {

std::optional<std::string> unitsToBytes(const char16_t* units) {
  if (units == nullptr) return std::nullopt;
  std::string bytes;
  for (; *units != 0; ++units) {
    if (*units >= 256) return std::nullopt;
    bytes.push_back(static_cast<char>(*units));
  }
  return bytes;
}

}  // namespace standin
