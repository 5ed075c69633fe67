#define _GNU_SOURCE  // dladdr
#include "backends/loader/implementation_loader.h"

#include <dlfcn.h>
#include <inttypes.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

// Writes into `path` the folder part of the file name `library` (up to and
// including its last '/') followed by `file_name`. False when `library` has
// no folder part or the result does not fit PATH_MAX.
//
// The loader records a library by the path it opened. A relative one comes
// from a relative library path entry, resolved against the folder the process
// started in; the host never changes its folder, so the path still leads to
// the same place.
static int PathBeside(const char* library, const char* file_name,
                      char path[PATH_MAX]) {
  const char* slash = strrchr(library, '/');
  if (slash == NULL) return 0;
  const size_t folder_length = (size_t)(slash - library) + 1;
  const size_t name_length = strlen(file_name);
  if (folder_length + name_length >= PATH_MAX) return 0;
  memcpy(path, library, folder_length);
  memcpy(path + folder_length, file_name, name_length + 1);
  return 1;
}

static void DescribeDlError(const char* path, char* failure,
                            size_t failure_size) {
  const char* reason = dlerror();
  snprintf(failure, failure_size,
           "The implementation library %s could not be loaded: %s.", path,
           reason != NULL ? reason : "no reason given");
}

const ImplementationHeader* LoadImplementationBeside(
    const void* anchor, const char* file_name, const char* getter_name,
    uint32_t version, char* failure, size_t failure_size) {
  Dl_info self;
  char path[PATH_MAX];
  if (dladdr(anchor, &self) == 0 || self.dli_fname == NULL ||
      !PathBeside(self.dli_fname, file_name, path)) {
    snprintf(failure, failure_size,
             "The implementation library %s could not be loaded: the folder "
             "of its entry library is unknown.",
             file_name);
    return NULL;
  }
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    DescribeDlError(path, failure, failure_size);
    return NULL;
  }
  ImplementationGetter getter;
  // POSIX guarantees that a function's address survives the trip through
  // dlsym's void*; memcpy says so without a cast between pointer kinds.
  void* symbol = dlsym(library, getter_name);
  if (symbol == NULL) {
    DescribeDlError(path, failure, failure_size);
    dlclose(library);
    return NULL;
  }
  memcpy(&getter, &symbol, sizeof getter);
  const ImplementationHeader* table = getter();
  const uint32_t found = table != NULL ? table->version : 0;
  if (found != version) {
    snprintf(failure, failure_size,
             "The implementation library %s could not be loaded: its table "
             "version is %" PRIu32 ", this entry library needs %" PRIu32 ".",
             path, found, version);
    dlclose(library);
    return NULL;
  }
  return table;
}
