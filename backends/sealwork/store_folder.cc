#include "backends/sealwork/store_folder.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "backends/sealwork/store_file.h"

namespace sealwork {
namespace {

const char* NonEmptyVariable(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool IsPlainName(const char* name) {
  return name[0] != '\0' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
         strchr(name, '/') == nullptr;
}

// The base folder, or "" when none of its variables is set.
std::string StoreBaseFolder() {
  if (const char* home = NonEmptyVariable("SEALWORK_HOME")) return home;
  if (const char* data = NonEmptyVariable("XDG_DATA_HOME")) {
    return std::string(data) + "/sealwork";
  }
  if (const char* home = NonEmptyVariable("HOME")) {
    return std::string(home) + "/.local/share/sealwork";
  }
  return "";
}

}  // namespace

Status FindStoreFolder(const char* store_name, std::string* folder) {
  if (store_name == nullptr || !IsPlainName(store_name)) {
    return Status::Refuse(kBadArgument,
                          "The store name must be a plain folder name such "
                          "as \"MY\".");
  }
  const std::string base = StoreBaseFolder();
  if (base.empty()) {
    return Status::Refuse(kNoStore,
                          "No store folder is known: set SEALWORK_HOME, "
                          "XDG_DATA_HOME or HOME.");
  }
  *folder = base + "/" + store_name;
  struct stat info;
  if (stat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return Status::Refuse(kNoStore, "The certificate store folder " + *folder +
                                        " does not exist.");
  }
  // Whoever can write the folder can plant a trust anchor in it.
  const std::string changeable =
      ChangeableByOthersText(info, "The certificate store folder", *folder);
  if (!changeable.empty()) return Status::Refuse(kNoStore, changeable);
  return Status{};
}

}  // namespace sealwork
