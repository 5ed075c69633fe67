/*
 * Windows implementation of the platform hooks. Binary mode comes from _setmode, temporary files
 * from GetTempPathA and GetTempFileNameA, and wide names from the ANSI code page. Signal setup and
 * large-page advice do nothing here, and block sizes are passed through unchanged.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <stdexcept>

#include "host/platform.h"

void preparePlatform() {}

void setBinaryMode(FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

std::string createTempFile() {
  char folder[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, folder);
  // Zero means the call failed. A length above MAX_PATH is the size the folder name would need, so
  // the name did not fit in the buffer.
  if (length == 0 || length > MAX_PATH)
    throw std::runtime_error("cannot find the temporary folder");
  char name[MAX_PATH];
  // A unique value of 0 makes the call pick a unique name and create the empty file itself.
  if (GetTempFileNameA(folder, "qev", 0, name) == 0)
    throw std::runtime_error(std::string("cannot create a temporary file in ") +
                             folder);
  return name;
}

std::u16string widenPath(const std::string& path) {
  // With a length of -1, the count includes the terminating zero, which the resize below drops.
  const int units = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (units <= 0)
    throw std::runtime_error("cannot convert the file name " + path);
  std::u16string wide(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1,
                      reinterpret_cast<wchar_t*>(wide.data()), units);
  wide.resize(static_cast<size_t>(units) - 1);
  return wide;
}

void deleteFile(const std::string& path) { DeleteFileA(path.c_str()); }

// Large pages need a privilege that a user's process lacks: no advice here.
void adviseLargePages(void*, size_t) {}

size_t largeBlockSize(size_t size) { return size; }

void resizeLarge(std::string& text, size_t size) {
  text.reserve(size);
  text.resize(size);
}
