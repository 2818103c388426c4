#!/usr/bin/env bash
# Installs what Morvantel needs to build, run and test on Debian or Ubuntu, then configures and
# builds one preset. Packages already present are left alone, so a second run costs little.
# unicode-data holds the Unicode files that the engine's width table is made from; the tests make
# the table again from them and compare it with the engine's widths.
#   scripts/setup.sh [PRESET]    (default: release)
# Every preset also gets what makes and checks the Debian package, its manual pages and its
# completions, the EditorConfig library that morvantel-cli reads .editorconfig files with, libgit2,
# through which it walks a folder with the repository's ignore rules, libacl and libattr, through
# which a replaced file keeps its ACL and extended attributes, and the acl and attr tools that the
# tests set them with.
# The preset windows also installs the MinGW-w64 cross compiler, wine to run the tests, the
# Japanese locale sources that scripts/wine.sh builds its locale from, GoogleTest's sources to
# build for Windows, the tools that make the help file and the installer, and the static zlib for
# Windows that libgit2 is built with; then scripts/windows_deps.sh builds the EditorConfig library
# and libgit2 for Windows from Debian's sources. The preset aarch64 also installs the cross
# compiler for 64-bit ARM Linux with its C and C++ libraries, qemu-user to run the programs it
# builds, and GoogleTest's sources to build for that processor.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}

packages=(
    build-essential cmake ninja-build pkg-config git
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-translations-l10n fonts-ipafont-gothic
    xvfb xdotool xauth x11-utils imagemagick desktop-file-utils appstream
    clang-14 lld-14 libfuzzer-14-dev libclang-rt-14-dev clang-format
    python3 dpkg-dev file lintian man-db bash-completion zsh strace unicode-data
    libeditorconfig-dev libgit2-dev libacl1-dev libattr1-dev acl attr
)
if [ "$preset" = windows ]; then
    packages+=(
        g++-mingw-w64-x86-64-posix wine wine64 locales googletest
        fp-utils nsis zip p7zip-full libz-mingw-w64-dev
    )
fi
if [ "$preset" = aarch64 ]; then
    packages+=(g++-aarch64-linux-gnu qemu-user googletest)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$preset" = windows ]; then
    scripts/windows_deps.sh
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
