// The one symbol libscan-core.so exports. ScanToFile behind it comes from the
// static scan_parts, whose names the link keeps local.
#include "backends/scan/core_table.h"

namespace {

const ScanCoreTable kTable = {
    {kScanCoreTableVersion},
    ScanToFile,
};

}  // namespace

extern "C" const ImplementationHeader* GetScanCoreTable(void) {
  return &kTable.header;
}
