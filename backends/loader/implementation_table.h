// What an entry library and the implementation library behind it agree on:
// the implementation exports a single getter of a table of function pointers,
// and the table opens with this header.
//
// A table rather than the entry's own function names: the entry is loaded
// first and sits in the global scope, so an implementation exporting the same
// names would have its own calls, and the loader's look-ups, bind to the
// entry's functions instead of its own. One getter with a name of its own
// cannot collide, and its version tells an entry whether the table it gets
// has the layout it was built for.
#ifndef SEALHOST_BACKENDS_LOADER_IMPLEMENTATION_TABLE_H_
#define SEALHOST_BACKENDS_LOADER_IMPLEMENTATION_TABLE_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The first member of every implementation table.
typedef struct ImplementationHeader {
  // Raised whenever a table's members change in number, order or type.
  uint32_t version;
} ImplementationHeader;

// The implementation's exported getter: the address of its table's header,
// valid for as long as the library stays loaded.
typedef const ImplementationHeader* (*ImplementationGetter)(void);

// Marks the getter's definition in the implementation as exported.
#define IMPLEMENTATION_GETTER_API __attribute__((visibility("default")))

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // SEALHOST_BACKENDS_LOADER_IMPLEMENTATION_TABLE_H_
