// Refusal codes and failure texts, and the malloc'd buffers the host receives.
#ifndef SEALHOST_BACKENDS_SEALWORK_STATUS_H_
#define SEALHOST_BACKENDS_SEALWORK_STATUS_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>

namespace sealwork {

// What every exported function returns; 0 is success.
enum Code : int32_t {
  kOk = 0,
  kBadArgument = 1,     // a null pointer, an unknown flag or encoding
  kNoStore = 2,         // the store folder does not exist or cannot be read
  kNoCertificate = 3,   // no single usable certificate for the serial number
  kBadMessage = 4,      // input that is not what the operation takes
  kCryptoFailure = 5,   // signing, encryption or decryption did not succeed
  kNotVerified = 6,     // a signature is missing, broken or not trusted
};

// The outcome of one step: a code and, on refusal, a sentence for the user.
struct Status {
  Code code = kOk;
  std::string text;

  bool ok() const { return code == kOk; }
  static Status Refuse(Code code, std::string text) {
    return Status{code, std::move(text)};
  }
};

// Sets `*out_text` (when `out_text` is not null) to a malloc'd copy of the
// refusal's text and returns its code. A success leaves `*out_text` alone.
int32_t Report(const Status& status, char** out_text);

// Hands `count` bytes to the host: `*out` gets a malloc'd copy (with a zero
// byte after it) and `*out_count` the count, plus one when
// `count_terminator`. Refuses when the copy cannot be made or the count does
// not fit 32 bits.
Status HandOver(const void* bytes, size_t count, bool count_terminator,
                char** out, uint32_t* out_count);

// The reason OpenSSL gave for its most recent failure, as a clause to append
// after a sentence ("" when it gave none). Empties OpenSSL's error queue.
std::string OpenSslReason();

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_STATUS_H_
