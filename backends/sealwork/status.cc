#include "backends/sealwork/status.h"

#include <stdlib.h>
#include <string.h>

#include <limits>

#include <openssl/err.h>

#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/sealwork.h"

namespace sealwork {
namespace {

// Copies `count` bytes to a new malloc'd block followed by one zero byte, so
// that a text result is terminated either way. Null when out of memory.
char* CopyToMalloc(const void* bytes, size_t count) {
  char* copy = static_cast<char*>(malloc(count + 1));
  if (copy == nullptr) return nullptr;
  if (count != 0) memcpy(copy, bytes, count);
  copy[count] = '\0';
  return copy;
}

}  // namespace

int32_t Report(const Status& status, char** out_text) {
  if (!status.ok() && out_text != nullptr) {
    *out_text = CopyToMalloc(status.text.data(), status.text.size());
  }
  return status.code;
}

Status HandOver(const void* bytes, size_t count, bool count_terminator,
                char** out, uint32_t* out_count) {
  const size_t counted = count + (count_terminator ? 1 : 0);
  if (counted > std::numeric_limits<uint32_t>::max()) {
    return Status::Refuse(kBadMessage,
                          "The result is larger than 4 GiB and cannot be "
                          "handed over.");
  }
  char* copy = CopyToMalloc(bytes, count);
  if (copy == nullptr) {
    return Status::Refuse(kCryptoFailure, "Out of memory for the result.");
  }
  *out = copy;
  *out_count = static_cast<uint32_t>(counted);
  return Status{};
}

std::string OpenSslReason() {
  const unsigned long error = ERR_peek_last_error();
  ERR_clear_error();
  if (error == 0) return "";
  const char* reason = ERR_reason_error_string(error);
  if (reason == nullptr) return "";
  return std::string(" (OpenSSL: ") + reason + ")";
}

}  // namespace sealwork

extern "C" SEALHOST_LIBRARY_API void SEALHOST_LIBRARY_CALL
CryptHlpFree(void* text) {
  free(text);
}
