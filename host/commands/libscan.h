// The closed scanner library (libscan.dll on Windows, libscan.so on Linux).
#ifndef SEALHOST_HOST_COMMANDS_LIBSCAN_H_
#define SEALHOST_HOST_COMMANDS_LIBSCAN_H_

#include <stdint.h>

#include "host/commands/library_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Scans one image into the existing empty file at `path`, a NUL-terminated
// string of 16-bit units (the layout of wchar_t on Windows). The host passes
// 1 and 0 as `a` and `b` on every call. Returns nonzero when an image was
// written, zero when not; it gives no failure text.
SEALHOST_LIBRARY_API unsigned char SEALHOST_LIBRARY_CALL
ScanToFile(const char16_t* path, int32_t a, int32_t b);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // SEALHOST_HOST_COMMANDS_LIBSCAN_H_
