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

FILE* openForWritingAt(const char16_t* path) {
  return path == nullptr ? nullptr : _wfopen(widePath(path), L"wb");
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
