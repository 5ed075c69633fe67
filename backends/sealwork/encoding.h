// Byte encodings that several parts of the library write.
#ifndef SEALHOST_BACKENDS_SEALWORK_ENCODING_H_
#define SEALHOST_BACKENDS_SEALWORK_ENCODING_H_

#include <stddef.h>

#include <string>

#include <openssl/x509.h>

namespace sealwork {

// The `count` bytes at `bytes` as upper-case hexadecimal, two digits a byte.
std::string Hex(const unsigned char* bytes, size_t count);

// The DER encoding of `certificate`, or "" when it cannot be encoded.
std::string CertificateDer(X509* certificate);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_ENCODING_H_
