#include "tests/standins/platform.h"

#include <stdio.h>
#include <windows.h>

namespace standin {
namespace {

// char16_t and wchar_t share their layout on Windows.
const wchar_t* widePath(const char16_t* path) {
  return reinterpret_cast<const wchar_t*>(path);
}

}  // namespace

void lowerAddressSpaceLimit(uint64_t) {}

bool writeFileAt(const char16_t* path, const std::string& bytes) {
  if (path == nullptr) return false;
  FILE* file = _wfopen(widePath(path), L"wb");
  if (file == nullptr) return false;
  bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

bool removeFileAt(const char16_t* path) {
  return path != nullptr && _wremove(widePath(path)) == 0;
}

void holdFileAt(const char16_t* path) {
  if (path == nullptr) return;
  // The handle stays open until the process ends; without FILE_SHARE_DELETE
  // nobody else can delete the file meanwhile.
  CreateFileW(widePath(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace standin
