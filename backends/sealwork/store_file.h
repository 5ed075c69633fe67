// Reading the files of a store under the rules that guard private keys.
#ifndef SEALHOST_BACKENDS_SEALWORK_STORE_FILE_H_
#define SEALHOST_BACKENDS_SEALWORK_STORE_FILE_H_

#include <string>

#include "backends/sealwork/status.h"

namespace sealwork {

// One file read from a store folder.
struct StoreFile {
  std::string bytes;
  // True when the file's group or others may read it (mode & 077), which
  // disqualifies any private key it holds.
  bool readable_by_others = false;
};

// Reads `name` from the store folder `folder`. Refuses (with a sentence
// naming the file) a file that is a symbolic link leading out of the folder,
// that is not a regular file, that is larger than 1 MiB or that cannot be
// read.
Status ReadStoreFile(const std::string& folder, const std::string& name,
                     StoreFile* file);

// True when the folder has an entry `name`, even a dangling link.
bool StoreFileExists(const std::string& folder, const std::string& name);

// The refusal text for a private key in `path` that others may read.
std::string KeyReadableByOthersText(const std::string& path);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_STORE_FILE_H_
