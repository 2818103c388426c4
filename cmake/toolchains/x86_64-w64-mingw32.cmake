# Builds 64-bit Windows programs on Linux with MinGW-w64 (Debian's g++-mingw-w64-x86-64-posix).
#
# The "-posix" compilers give the C++ library its threads, mutexes and condition variables
# through winpthreads; the "-win32" ones would lack std::thread. Everything of the compiler's
# own (libstdc++, libgcc and winpthread) is linked statically, so that each program is one .exe
# that imports nothing but the DLLs that every Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVANTEL_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVANTEL_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVANTEL_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVANTEL_MINGW_TARGET}-windres)

# Headers and libraries come from the target's tree only; programs run during the build are the
# build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${MORVANTEL_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# An optimised program ships without its symbol table, which is most of its size: about a third
# of a megabyte instead of a whole one for the dialog.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# GCC does not align the stack to more than 16 bytes on 64-bit Windows (GCC bug 54412), yet it
# spills 32- and 64-byte vectors there with aligned moves, which fault at run time in the
# AVX2 and AVX-512 code. The assembler writes every aligned vector move as an unaligned one, which
# costs nothing on aligned data.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
