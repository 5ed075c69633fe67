// libscan.so: ScanToFile of host/commands/libscan.h, loading libscan-core.so
// on its first call and calling through its table. The host starts once per
// request, and loading SANE and libpng costs more than a request that does
// not scan takes in all; this library needs only the C library.
#define SEALHOST_LIBRARY_EXPORTS
#include "backends/scan/core_table.h"

#include <pthread.h>
#include <stddef.h>

#include "backends/loader/implementation_loader.h"

static pthread_once_t core_once = PTHREAD_ONCE_INIT;
// Null until loaded, and for good when the load failed.
static const ScanCoreTable* core;

// ScanToFile gives no failure text, so the reason a load failed is not kept.
static void LoadCore(void) {
  core = (const ScanCoreTable*)LoadImplementationBeside(
      (const void*)LoadCore, SCAN_CORE_FILE, SCAN_CORE_GETTER,
      kScanCoreTableVersion, NULL, 0);
}

// Without its core the scan fails as any scan that wrote no image: 0.
SEALHOST_LIBRARY_API unsigned char SEALHOST_LIBRARY_CALL
ScanToFile(const char16_t* path, int32_t a, int32_t b) {
  pthread_once(&core_once, LoadCore);
  return core != NULL ? core->scan_to_file(path, a, b) : 0;
}
