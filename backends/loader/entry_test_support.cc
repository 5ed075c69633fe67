/*
 * Test helpers for loading libraries with dlopen. LoneCopy makes a fresh folder with mkdtemp,
 * copies one library into it, and removes the folder again when destroyed. OpenLibrary and
 * DlopenFailure both open a path with RTLD_NOW | RTLD_LOCAL: the first turns a failure into a test
 * failure, the second turns an unexpected success into one.
 */
#include "backends/loader/entry_test_support.h"

#include <stdlib.h>

#include <filesystem>

namespace entry_test {

namespace fs = std::filesystem;

LoneCopy::LoneCopy(const std::string& library) {
  std::string pattern = testing::TempDir() + "entry_test_XXXXXX";
  // mkdtemp rewrites the trailing XXXXXX in place, so pattern becomes the folder's name; on
  // failure folder_ and path_ stay empty, and the destructor then removes nothing.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no temporary folder for " << library;
    return;
  }
  folder_ = pattern;
  path_ = folder_ + "/" + fs::path(library).filename().string();
  fs::copy_file(library, path_);
}

LoneCopy::~LoneCopy() {
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

void* OpenLibrary(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  return library;
}

std::string DlopenFailure(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library != nullptr) {
    ADD_FAILURE() << path << " opens";
    return "";
  }
  // Read straight after the failed dlopen, before another dl call can replace the message.
  return dlerror();
}

}  // namespace entry_test
