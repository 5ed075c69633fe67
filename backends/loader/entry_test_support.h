// For the entry libraries' tests: opening an entry where its implementation
// is, or where it is missing.
#ifndef SEALHOST_BACKENDS_LOADER_ENTRY_TEST_SUPPORT_H_
#define SEALHOST_BACKENDS_LOADER_ENTRY_TEST_SUPPORT_H_

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace entry_test {

// A fresh temporary folder holding only a copy of the library at `library`,
// removed again with its content at the end of the test.
class LoneCopy {
 public:
  explicit LoneCopy(const std::string& library);
  ~LoneCopy();
  LoneCopy(const LoneCopy&) = delete;
  LoneCopy& operator=(const LoneCopy&) = delete;

  const std::string& folder() const { return folder_; }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// dlopen(path, RTLD_NOW | RTLD_LOCAL), adding a test failure when it does
// not open. The library stays loaded: what it loaded itself may still run.
void* OpenLibrary(const std::string& path);

// The address of `name` in `library` as a pointer to `Function`, adding a
// test failure when it is not there.
template <typename Function>
Function* Find(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  EXPECT_NE(symbol, nullptr) << name << ": " << dlerror();
  return reinterpret_cast<Function*>(symbol);
}

// The message dlerror() gives for opening `path` now: what an entry library
// reports for an implementation missing at `path`.
std::string DlopenFailure(const std::string& path);

}  // namespace entry_test

#endif  // SEALHOST_BACKENDS_LOADER_ENTRY_TEST_SUPPORT_H_
