# What both mingw-w64 toolchain files share; they set SEALHOST_MINGW_TRIPLET
# first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${SEALHOST_MINGW_TRIPLET})

# The win32 threading variant: the programs start no threads, and this
# variant's runtime needs no winpthread, so everything links statically.
set(CMAKE_C_COMPILER ${SEALHOST_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${SEALHOST_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${SEALHOST_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SEALHOST_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs and DLLs run with nothing of the toolchain beside them: the C++
# and GCC runtimes are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
