// From a parsed request to its response.
#ifndef SEALHOST_HOST_DISPATCH_H_
#define SEALHOST_HOST_DISPATCH_H_

#include <stdint.h>

#include "host/json.h"

// Fetches "command", traces "Start command: %s\n", runs the first command of
// the table whose name equals it exactly (byte for byte, up to its first zero
// byte), traces "Finish command: %s\n" and writes the response. Returns the
// result code after the response frame has been written. A name that matches
// none ends the run through exitWithError with result 8 and
// "Command \"<command>\" not implemented\n"; so do the parameter checks of
// getRequiredParam, with 100 or 101.
int32_t dispatchCommand(const JsonDocument& request);

#endif  // SEALHOST_HOST_DISPATCH_H_
