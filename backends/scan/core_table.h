// The table through which libscan.so reaches the implementation library
// libscan-core.so (see backends/loader/implementation_table.h for why a
// table). Readable from C, for the entry library, and from C++.
#ifndef SEALHOST_BACKENDS_SCAN_CORE_TABLE_H_
#define SEALHOST_BACKENDS_SCAN_CORE_TABLE_H_

#ifndef __cplusplus
#include <uchar.h>  // char16_t, which libscan.h takes from C++
#endif

#include "backends/loader/implementation_table.h"
#include "host/commands/libscan.h"

#ifdef __cplusplus
extern "C" {
#endif

// The implementation's file, looked for beside the entry library, and the
// name of its one exported symbol.
#define SCAN_CORE_FILE "libscan-core.so"
#define SCAN_CORE_GETTER "GetScanCoreTable"

enum { kScanCoreTableVersion = 1 };

// The function of host/commands/libscan.h, typed by its declaration.
typedef struct ScanCoreTable {
  ImplementationHeader header;  // version kScanCoreTableVersion
  __typeof__(&ScanToFile) scan_to_file;
} ScanCoreTable;

// Defined by libscan-core.so: the header of its table.
IMPLEMENTATION_GETTER_API const ImplementationHeader* GetScanCoreTable(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // SEALHOST_BACKENDS_SCAN_CORE_TABLE_H_
