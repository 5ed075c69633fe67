// What the command bodies share besides their parameters.
#ifndef SEALHOST_HOST_COMMAND_SUPPORT_H_
#define SEALHOST_HOST_COMMAND_SUPPORT_H_

#include <string>

// Ends the run through exitWithError with result 8 and
// "Command \"<command>\" format = \"<format>\" type = \"<type>\" not implemented\n".
[[noreturn]] void commandNotImplemented(const char* command, const char* format,
                                        const char* type);

// Returns unless `format` and `type` are exactly `supportedFormat` and
// `supportedType` (byte for byte, case-sensitive); otherwise
// commandNotImplemented for `command`.
void requireFormat(const char* command, const char* format, const char* type,
                   const char* supportedFormat, const char* supportedType);

// The out text of a library refusal: `prefix`, then `failureText` unless it is
// null, with every line feed of the whole text made a blank. Carriage returns
// and every other byte stay as they are.
std::string createFailureText(const char* prefix, const char* failureText);

#endif  // SEALHOST_HOST_COMMAND_SUPPORT_H_
