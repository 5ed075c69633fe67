// Linkage of the two closed libraries' functions: C names, cdecl, imported by
// name from the DLL on Windows and resolved by soname on Linux. A library that
// implements these functions defines SEALHOST_LIBRARY_EXPORTS before including
// the declarations, so the same header serves both sides of the boundary.
#ifndef SEALHOST_HOST_COMMANDS_LIBRARY_EXPORT_H_
#define SEALHOST_HOST_COMMANDS_LIBRARY_EXPORT_H_

#if defined(_WIN32)
#  if defined(SEALHOST_LIBRARY_EXPORTS)
#    define SEALHOST_LIBRARY_API __declspec(dllexport)
#  else
#    define SEALHOST_LIBRARY_API __declspec(dllimport)
#  endif
#  define SEALHOST_LIBRARY_CALL __cdecl
#else
#  define SEALHOST_LIBRARY_API __attribute__((visibility("default")))
#  define SEALHOST_LIBRARY_CALL
#endif

#endif  // SEALHOST_HOST_COMMANDS_LIBRARY_EXPORT_H_
