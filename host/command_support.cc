/*
 * Shared helpers for command bodies: a fixed "not implemented" exit, an exact format/type gate
 * that leads to it, and the building of refusal texts.
 */
#include "host/command_support.h"

#include <string.h>

#include <algorithm>

#include "host/response.h"

namespace {
constexpr int32_t kResultNotImplemented = 8;
}  // namespace

void commandNotImplemented(const char* command, const char* format,
                           const char* type) {
  exitWithError(kResultNotImplemented, std::string("Command \"") + command +
                                           "\" format = \"" + format +
                                           "\" type = \"" + type +
                                           "\" not implemented\n");
}

void requireFormat(const char* command, const char* format, const char* type,
                   const char* supportedFormat, const char* supportedType) {
  // Any difference in either string, including letter case, fails the gate; only an exact match of
  // both returns normally.
  if (strcmp(format, supportedFormat) != 0 || strcmp(type, supportedType) != 0)
    commandNotImplemented(command, format, type);
}

std::string createFailureText(const char* prefix, const char* failureText) {
  std::string text = prefix;
  // A null failure text leaves the prefix alone.
  if (failureText) text += failureText;
  // Only line feeds are replaced, so each "\r\n" becomes "\r " and the out text stays on one line.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}
