// Recovers the 8-bit file name that the host widened unit by unit.
#ifndef SEALHOST_BACKENDS_SCAN_PATH_NARROWING_H_
#define SEALHOST_BACKENDS_SCAN_PATH_NARROWING_H_

#include <string>

namespace scan {

// Turns `wide`, a string of 16-bit units ended by a 0 unit in which each unit
// holds one byte of the original name, back into those bytes in `narrow`.
// Returns false, leaving `narrow` unchanged, when `wide` is null or any unit
// is 256 or more: such a name was not made by widening bytes, and cutting it
// down to bytes would name some other file.
bool NarrowPath(const char16_t* wide, std::string* narrow);

}  // namespace scan

#endif  // SEALHOST_BACKENDS_SCAN_PATH_NARROWING_H_
