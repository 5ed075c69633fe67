// Reading the files of a store under the rules that guard private keys.
#ifndef SEALHOST_BACKENDS_SEALWORK_STORE_FILE_H_
#define SEALHOST_BACKENDS_SEALWORK_STORE_FILE_H_

#include <sys/stat.h>

#include <string>

#include "backends/sealwork/status.h"

namespace sealwork {

// One file read from a store folder.
struct StoreFile {
  std::string bytes;
  // True when the file's group or others may read it (mode & 077), which
  // disqualifies any private key it holds.
  bool readable_by_others = false;
  // Why someone else could have changed the file, or "" when nobody could
  // (see ChangeableByOthersText); a certificate in such a file is not used.
  std::string changeable_by_others;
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

// Why the file or folder `path` described by `info`, which `what` names
// ("The store file", "The certificate store folder"), could have been
// changed by someone else than this process's user: its group or others
// may write it, or another user than this one or root owns it. "" when
// neither holds.
std::string ChangeableByOthersText(const struct stat& info,
                                   const std::string& what,
                                   const std::string& path);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_STORE_FILE_H_
