#include "backends/sealwork/store_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace sealwork {
namespace {

constexpr off_t kLargestStoreFile = 1 << 20;

struct FreeMalloc {
  void operator()(char* p) const { free(p); }
};

// The canonical path of `path`, or "" when it does not resolve.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, FreeMalloc> real(realpath(path.c_str(), nullptr));
  return real ? std::string(real.get()) : std::string();
}

bool IsInside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 &&
         path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

bool ReadAll(int fd, std::string* bytes) {
  char chunk[8192];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) return false;
    if (got == 0) return true;
    bytes->append(chunk, static_cast<size_t>(got));
    if (bytes->size() > static_cast<size_t>(kLargestStoreFile)) return false;
  }
}

}  // namespace

Status ReadStoreFile(const std::string& folder, const std::string& name,
                     StoreFile* file) {
  const std::string path = folder + "/" + name;
  const std::string real_folder = RealPath(folder);
  const std::string real = RealPath(path);
  if (real.empty()) {
    return Status::Refuse(kNoCertificate,
                          "The store file " + path + " cannot be resolved.");
  }
  if (!IsInside(real, real_folder)) {
    return Status::Refuse(kNoCertificate,
                          "The store file " + path +
                              " is a symbolic link that leads out of the "
                              "store folder; it is not followed.");
  }
  // The checked path is the one opened, so a link swapped in later is not
  // followed either.
  const int fd = open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK |
                                        O_CLOEXEC);
  if (fd < 0) {
    return Status::Refuse(kNoCertificate,
                          "The store file " + path + " cannot be opened.");
  }
  struct stat info;
  Status status;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    status = Status::Refuse(kNoCertificate,
                            "The store file " + path + " is not a regular file.");
  } else if (info.st_size > kLargestStoreFile) {
    status = Status::Refuse(kNoCertificate, "The store file " + path +
                                                " is larger than 1 MiB.");
  } else if (!ReadAll(fd, &file->bytes)) {
    status = Status::Refuse(kNoCertificate,
                            "The store file " + path + " cannot be read.");
  }
  if (status.ok()) {
    file->readable_by_others = (info.st_mode & 077) != 0;
    file->changeable_by_others =
        ChangeableByOthersText(info, "The store file", path);
  }
  close(fd);
  return status;
}

bool StoreFileExists(const std::string& folder, const std::string& name) {
  struct stat info;
  return lstat((folder + "/" + name).c_str(), &info) == 0;
}

std::string KeyReadableByOthersText(const std::string& path) {
  return "The private key file " + path +
         " can be read by its group or by others; it is not used. Make it "
         "private with: chmod 600 " + path;
}

std::string ChangeableByOthersText(const struct stat& info,
                                   const std::string& what,
                                   const std::string& path) {
  if ((info.st_mode & 022) != 0) {
    return what + " " + path +
           " can be changed by its group or by others; it is not used. Make "
           "it safe with: chmod go-w " + path;
  }
  if (info.st_uid != geteuid() && info.st_uid != 0) {
    return what + " " + path + " belongs to another user (uid " +
           std::to_string(info.st_uid) +
           "); it is not used. Only what you or root own is trusted.";
  }
  return "";
}

}  // namespace sealwork
