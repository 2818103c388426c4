# Builds 64-bit ARM Linux programs on an x86-64 Linux machine with Debian's cross compiler
# (g++-aarch64-linux-gnu), so that the portable form of the conversion is built and tested on a
# processor without any of the x86 vector instructions. qemu-user runs the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(MORVANTEL_CROSS_TARGET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${MORVANTEL_CROSS_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${MORVANTEL_CROSS_TARGET}-g++)

# Headers and libraries come from the target's tree only; programs run during the build are the
# build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${MORVANTEL_CROSS_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user runs each program with the target's C library and loader from the cross tree.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${MORVANTEL_CROSS_TARGET})
