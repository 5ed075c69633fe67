// The suite's settings come from the environment; the build supplies
// defaults for a plain run of its own host.
#include <stdlib.h>

#include "gtest/gtest.h"

namespace {

void setDefault(const char* name, const char* value) {
  if (!getenv(name)) setenv(name, value, 0);
}

}  // namespace

int main(int argc, char** argv) {
  setDefault("SEALHOST_BINARY", SEALHOST_E2E_BINARY);
  setDefault("SEALHOST_STANDIN_DIR", SEALHOST_E2E_STANDIN_DIR);
#if defined(SEALHOST_E2E_ASAN_OPTIONS)
  // A sanitized build's run-time options, passed on to every host run;
  // tests/sanitizers/sanitizers.cmake tells why each is set.
  setDefault("ASAN_OPTIONS", SEALHOST_E2E_ASAN_OPTIONS);
  setDefault("LSAN_OPTIONS", SEALHOST_E2E_LSAN_OPTIONS);
  setDefault("UBSAN_OPTIONS", SEALHOST_E2E_UBSAN_OPTIONS);
#endif
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
