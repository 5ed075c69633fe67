// Where a certificate store lives on disk.
#ifndef SEALHOST_BACKENDS_SEALWORK_STORE_FOLDER_H_
#define SEALHOST_BACKENDS_SEALWORK_STORE_FOLDER_H_

#include <string>

#include "backends/sealwork/status.h"

namespace sealwork {

// Sets `*folder` to the store named `store_name`: a folder of that name in
// the base folder, which is $SEALWORK_HOME, else $XDG_DATA_HOME/sealwork,
// else $HOME/.local/share/sealwork (empty variables count as unset). Refuses a name that is empty or could leave the base
// folder (".", "..", a "/"), a store folder that does not exist, and one
// that someone else could change (see ChangeableByOthersText).
Status FindStoreFolder(const char* store_name, std::string* folder);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_STORE_FOLDER_H_
