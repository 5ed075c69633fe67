// A counted run of bytes that may hold zero bytes anywhere.
#ifndef SEALHOST_BASE64_BYTE_STRING_H_
#define SEALHOST_BASE64_BYTE_STRING_H_

#include <stdint.h>

#include <string>

// Holds at most UINT32_MAX bytes, and one more zero byte always follows the
// last one without being counted, so the content can also be handed on as a
// NUL-terminated text (which then ends at its first zero byte). A value: who
// holds it owns its storage.
struct ByteString {
  std::string storage;

  const unsigned char* data() const {
    return reinterpret_cast<const unsigned char*>(storage.c_str());
  }
  uint32_t count() const { return static_cast<uint32_t>(storage.size()); }
};

#endif  // SEALHOST_BASE64_BYTE_STRING_H_
