// A scriptable stand-in for the closed scanner library: it logs the path it
// gets, then writes, deletes or holds the file as the scenario says.
#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/libscan.h"

#include <stdio.h>

#include <optional>
#include <string>

#include "tests/standins/call_log.h"
#include "tests/standins/path_units.h"
#include "tests/standins/platform.h"
#include "tests/standins/scenario.h"

namespace {

// The log's form of the path: quoted bytes, null, or invalid when a unit
// does not fit in a byte.
std::string pathField(const char16_t* path) {
  if (path == nullptr) return "null";
  std::optional<std::string> bytes = standin::unitsToBytes(path);
  return bytes ? standin::quoted(bytes->data(), bytes->size()) : "invalid";
}

void complain(const char* what, const char16_t* path) {
  fprintf(stderr, "stand-in: cannot %s the scan file %s\n", what,
          pathField(path).c_str());
}

}  // namespace

extern "C" unsigned char ScanToFile(const char16_t* path, int32_t a,
                                    int32_t b) {
  standin::Scenario scenario = standin::loadScenario();
  standin::CallLine("ScanToFile")
      .word("path", pathField(path).c_str())
      .number("a", a)
      .number("b", b)
      .append();
  if (scenario.scanWrite && !standin::writeFileAt(path, *scenario.scanWrite)) {
    complain("write", path);
  }
  if (scenario.scanDelete && !standin::removeFileAt(path)) {
    complain("delete", path);
  }
  if (scenario.scanHold) standin::holdFileAt(path);
  if (scenario.memoryLimit) {
    standin::lowerAddressSpaceLimit(*scenario.memoryLimit);
  }
  return scenario.scan;
}
