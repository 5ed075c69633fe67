/*
 * Narrows a zero-ended 16-bit string to one byte per unit, and swaps the result in only when every
 * unit fits.
 */
#include "backends/scan/path_narrowing.h"

namespace scan {

bool NarrowPath(const char16_t* wide, std::string* narrow) {
  if (wide == nullptr) return false;
  std::string bytes;
  for (const char16_t* unit = wide; *unit != 0; ++unit) {
    if (*unit > 0xFF) return false;
    bytes.push_back(static_cast<char>(*unit));
  }
  narrow->swap(bytes);
  return true;
}

}  // namespace scan
