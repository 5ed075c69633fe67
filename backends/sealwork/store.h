// A certificate store: the certificates of one store folder with their keys.
//
// File naming, one certificate per entry:
// - NAME.crt or NAME.pem: a PEM certificate (the first one in the file). Its
//   private key is a PEM private key in the same file, else NAME.key beside
//   it, else it has none (a trust anchor such as a CA).
// - NAME.p12 or NAME.pfx: a PKCS#12 file without a password, with or without
//   a private key.
// Other files, and names that begin with a dot, are not part of the store.
// A file that holds a private key must not be readable by group or others.
#ifndef SEALHOST_BACKENDS_SEALWORK_STORE_H_
#define SEALHOST_BACKENDS_SEALWORK_STORE_H_

#include <string>
#include <vector>

#include "backends/sealwork/owned.h"
#include "backends/sealwork/status.h"

namespace sealwork {

struct StoredCertificate {
  std::string file;  // its file's name in the store folder
  X509Ptr certificate;
  EvpPkeyPtr key;           // null when it has no usable private key
  std::string key_refusal;  // why a key that is there is not used, or ""
};

// A store file that gave no certificate, and why.
struct UnreadableFile {
  std::string file;
  std::string reason;
};

struct Store {
  std::string folder;
  std::vector<StoredCertificate> certificates;  // in file name order
  std::vector<UnreadableFile> unreadable;        // in file name order
};

// The name of the store that the signing and decrypting functions use.
inline constexpr char kPersonalStore[] = "MY";

// Reads the store named `store_name`. A file that cannot be read or parsed
// does not make the store fail; it is recorded in `unreadable`. Refuses only
// when the store folder cannot be found or listed.
Status OpenStore(const char* store_name, Store* store);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_STORE_H_
