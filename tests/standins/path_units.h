// The scanner's file path arrives as 16-bit units; the stand-in logs it, and
// on POSIX opens it, as bytes.
#ifndef SEALHOST_TESTS_STANDINS_PATH_UNITS_H_
#define SEALHOST_TESTS_STANDINS_PATH_UNITS_H_

#include <optional>
#include <string>

namespace standin {

// The NUL-terminated `units` as one byte each. Empty when `units` is null or
// a unit is 256 or more.
std::optional<std::string> unitsToBytes(const char16_t* units);

}  // namespace standin

#endif  // SEALHOST_TESTS_STANDINS_PATH_UNITS_H_
