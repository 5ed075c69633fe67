/*
 * Writes raw bytes as upper-case hexadecimal text and certificates as DER bytes, each returned as
 * a std::string.
 */
#include "backends/sealwork/encoding.h"

#include <openssl/crypto.h>

namespace sealwork {

std::string Hex(const unsigned char* bytes, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    // The high nibble comes first, so the byte 0x0A gives "0A" and 0xF0 gives "F0".
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0x0f];
  }
  return hex;
}

std::string CertificateDer(X509* certificate) {
  unsigned char* bytes = nullptr;
  const int size = i2d_X509(certificate, &bytes);
  if (size <= 0) return "";
  std::string der(reinterpret_cast<const char*>(bytes),
                  static_cast<size_t>(size));
  OPENSSL_free(bytes);
  return der;
}

}  // namespace sealwork
