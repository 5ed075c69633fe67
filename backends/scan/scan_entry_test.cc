// libscan.so without libscan-core.so beside it: the scan fails as one that
// wrote no image, and leaves the file alone. A scan through the entry with
// its core is the host's, in tests/e2e/real_backend_test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backends/loader/entry_test_support.h"
#include "backends/scan/core_table.h"

namespace {

TEST(ScanEntryTest, WithoutTheCoreTheScanWritesNothing) {
  const entry_test::LoneCopy alone(SCAN_ENTRY_PATH);
  void* entry = entry_test::OpenLibrary(alone.path());
  const std::string file = alone.folder() + "/scan.png";
  std::ofstream(file) << "kept";
  const std::u16string path(file.begin(), file.end());

  EXPECT_EQ(entry_test::Find<decltype(ScanToFile)>(entry, "ScanToFile")(
                path.c_str(), 1, 0),
            0);
  EXPECT_EQ(std::filesystem::file_size(file), 4u);
}

}  // namespace
