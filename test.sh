#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build, the Windows build
# under wine (with its output compared byte for byte with the Linux program's), the engine and
# the command line built for 64-bit ARM and run under qemu-user (so that the portable form of the
# conversion runs on a processor without the x86 vector instructions), the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every fuzzer.
#   ./test.sh            everything
#   QUICK=1 ./test.sh    the optimised build only, without the long tests or the other systems
# MORVANTEL_PRESET=ci makes the optimised build treat warnings as errors, as CI does.
set -euo pipefail
cd "$(dirname "$0")"
preset=${MORVANTEL_PRESET:-release}

scripts/setup.sh "$preset"
if [ -n "${QUICK:-}" ]; then
    ctest --preset "$preset" -LE long
    exit 0
fi
ctest --preset "$preset"

scripts/setup.sh windows
# The Windows dialog's end-to-end test expects exactly what this Linux build writes.
MORVANTEL_LINUX_CLI="$PWD/build/$preset/bin/morvantel-cli" ctest --preset windows
# The tests' wine server ends a few seconds after their last program; a program started while it
# goes loses its connection ("wine client error: recvmsg"), so the comparison waits for it to end.
WINEPREFIX="$PWD/build/wine/prefix" wineserver -w
tests/windows/differential.sh "build/$preset/bin/morvantel-cli" build/windows/bin/morvantel-cli.exe

scripts/setup.sh aarch64
ctest --preset aarch64

scripts/setup.sh asan
ctest --preset asan -LE long

if [ -x scripts/fuzz.sh ]; then
    scripts/fuzz.sh
fi
