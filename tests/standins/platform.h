// What the stand-ins do differently on POSIX and on Windows.
#ifndef SEALHOST_TESTS_STANDINS_PLATFORM_H_
#define SEALHOST_TESTS_STANDINS_PLATFORM_H_

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace standin {

// Lowers this process's address-space limit to its current size plus
// `headroom` bytes, so that the caller's next large allocation fails. Ends the
// process with a message on stderr when the limit cannot be set. Windows has
// no such limit: nothing happens there.
void lowerAddressSpaceLimit(uint64_t headroom);

// Opens the file at `path` (NUL-terminated 16-bit units) for writing in
// binary, emptied or created. Returns null when it cannot.
FILE* openForWritingAt(const char16_t* path);

// Removes the file at `path`. Returns false when it cannot.
bool removeFileAt(const char16_t* path);

// Keeps the file at `path` open until the process ends, in a way that keeps
// others from deleting it. POSIX has no such lock: nothing happens there.
void holdFileAt(const char16_t* path);

}  // namespace standin

#endif  // SEALHOST_TESTS_STANDINS_PLATFORM_H_
