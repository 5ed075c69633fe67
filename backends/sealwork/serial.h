// Serial numbers as people type them, and finding a certificate by one.
#ifndef SEALHOST_BACKENDS_SEALWORK_SERIAL_H_
#define SEALHOST_BACKENDS_SEALWORK_SERIAL_H_

#include <string>

#include <openssl/x509.h>

#include "backends/sealwork/status.h"
#include "backends/sealwork/store.h"

namespace sealwork {

// The certificate's serial number in upper-case hexadecimal, two digits a
// byte, as OpenSSL prints it ("0" for zero).
std::string SerialHex(X509* certificate);

// Sets `*canonical` to `typed` without spaces and colons, in lower case and
// without leading zeros ("0" for zero). False when anything else but
// hexadecimal digits remains, or nothing does.
bool CanonicalSerial(const std::string& typed, std::string* canonical);

// Sets `*found` to the one certificate of `store` whose serial number is
// `serial` (compared in canonical form). Refuses a null or malformed serial,
// a serial that matches none (naming the store files that could not be read)
// and one that matches several.
Status FindBySerial(const Store& store, const char* serial,
                    const StoredCertificate** found);

// As FindBySerial, and further refuses a certificate without a usable
// private key, saying why.
Status FindKeyHolder(const Store& store, const char* serial,
                     const StoredCertificate** found);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_SERIAL_H_
