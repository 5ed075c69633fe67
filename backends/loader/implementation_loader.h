// Loading an entry library's implementation from the entry's own folder.
#ifndef SEALHOST_BACKENDS_LOADER_IMPLEMENTATION_LOADER_H_
#define SEALHOST_BACKENDS_LOADER_IMPLEMENTATION_LOADER_H_

#include <stddef.h>
#include <stdint.h>

#include "backends/loader/implementation_table.h"

#ifdef __cplusplus
extern "C" {
#endif

// Opens the library `file_name` (a bare file name) in the folder of the loaded
// library that holds the code at `anchor`, calls its getter `getter_name` and
// returns the table when its version is `version`. The folder comes from the
// loader's record of the library holding `anchor` only: never from the
// environment or the current folder, so that no outside input chooses the
// code that runs. The library is opened with RTLD_NOW | RTLD_LOCAL; it stays
// loaded when its table is returned and is closed again otherwise.
//
// On failure returns null and writes a sentence naming the library's path and
// the reason (dlerror()'s message, or the version found) into `failure`, at
// most `failure_size` bytes with its terminating zero (`failure` may be null
// when `failure_size` is 0). Not thread-safe: the caller loads once.
const ImplementationHeader* LoadImplementationBeside(
    const void* anchor, const char* file_name, const char* getter_name,
    uint32_t version, char* failure, size_t failure_size);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // SEALHOST_BACKENDS_LOADER_IMPLEMENTATION_LOADER_H_
