#!/usr/bin/env bash
# Builds the C libraries that the Windows programs link statically, from Debian's own sources:
# the EditorConfig core library (source package editorconfig-core) and the PCRE2 it matches its
# globs with (source package pcre2, 8-bit code units only); libgit2 (source package libgit2),
# through which morvantel-cli reads a repository's ignore rules, with the http-parser it is built
# against (source package http-parser), the same PCRE2 as its regular-expression engine and
# Debian's static zlib for Windows (package libz-mingw-w64-dev). scripts/setup.sh runs it for the
# preset windows before configuring; cmake/EditorConfig.cmake and cmake/LibGit2.cmake take the
# result from the prefix.
#   scripts/windows_deps.sh [DIR]    (default: build/windows-deps; the libraries go to DIR/prefix)
#
# The versions wanted are those of the Linux packages libeditorconfig-dev, libpcre2-dev,
# libgit2-dev and libhttp-parser-dev installed here, so that the Linux and the Windows programs
# read .editorconfig files and ignore rules with the same code. When the archive cannot give
# every file of that version, the newest version it can give is taken and named; a component
# tarball that holds only upstream tests may be missing.
# apt-get source needs a deb-src entry; when the machine has none, one is made from each of its
# deb entries (same mirrors, suites, components and keys) in a file of its own under
# /etc/apt/sources.list.d.
#
# The prefix is built aside and moved into place only when complete, with a stamp naming the
# versions, the compiler and this script, so a run that was cut short leaves nothing that a later
# run trusts, and a run that finds its stamp up to date returns at once. Two runs at once take
# turns. The build's output goes to DIR/build.log and is shown only when a step fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$(realpath -m "${1:-$root/build/windows-deps}")
prefix=$dir/prefix
target=x86_64-w64-mingw32
cc=$target-gcc-posix
toolchain=$root/cmake/toolchains/$target.cmake

# Source package and version of each library, from the installed development package.
source_of() {
    dpkg-query -W -f='${source:Package}=${source:Version}' "$1" 2>/dev/null && return
    echo "windows_deps.sh: package $1 is not installed (scripts/setup.sh installs it)" >&2
    exit 1
}
editorconfig=$(source_of libeditorconfig-dev)
pcre2=$(source_of libpcre2-dev)
libgit2=$(source_of libgit2-dev)
http_parser=$(source_of libhttp-parser-dev)
zlib=$(source_of libz-mingw-w64-dev)
mingw_lib=/usr/$target/lib
mingw_include=/usr/$target/include

compiler=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix 2>/dev/null ||
    "$cc" -dumpfullversion)
recipe=$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -c1-16)
stamp="$editorconfig $pcre2 $libgit2 $http_parser $zlib $compiler $recipe"

mkdir -p "$dir"
exec 9>"$dir/lock"
flock 9
if [ "$(cat "$prefix/stamp" 2>/dev/null)" = "$stamp" ]; then
    exit 0
fi
echo "Building for Windows from Debian's sources: $editorconfig $pcre2 $libgit2 $http_parser"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Adds a deb-src entry beside each deb entry of the machine's lists, in the form of the list it
# comes from: deb822 stanzas from .sources files, one-line entries from .list files. Options such
# as Signed-By are kept, since apt refuses two entries for one archive that disagree on them.
add_deb_src() {
    local list parts stanzas= lines=
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
    parts=${parts%/}
    shopt -s nullglob
    local sources=("$parts"/*.sources) lists=("$parts"/*.list)
    shopt -u nullglob
    [ ! -f "$list" ] || lists+=("$list")
    ((${#sources[@]} == 0)) || stanzas=$(awk '
        function flush(  i) {
            if (n && types ~ /(^|[ \t])deb([ \t]|$)/ && types !~ /deb-src/ && enabled != "no") {
                if (out++) print ""
                for (i = 1; i <= n; i++) print (i == at ? "Types: deb-src" : line[i])
            }
            n = 0; types = ""; enabled = ""; at = 0
        }
        FNR == 1 { flush() }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        { line[++n] = $0 }
        tolower($0) ~ /^types:/ { types = $0; sub(/^[^:]*:/, "", types); at = n }
        tolower($0) ~ /^enabled:/ { enabled = tolower($0); sub(/^[^:]*:[ \t]*/, "", enabled) }
        END { flush() }' "${sources[@]}")
    ((${#lists[@]} == 0)) || lines=$(sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "${lists[@]}")
    if [ -z "$stanzas$lines" ]; then
        echo "windows_deps.sh: no deb entry in $list or $parts to make a deb-src entry from" >&2
        exit 1
    fi
    echo "Adding deb-src entries to $parts for apt-get source"
    if [ -n "$stanzas" ]; then
        printf '%s\n' "$stanzas" |
            "${sudo_cmd[@]}" tee "$parts/morvantel-deb-src.sources" >/dev/null
    fi
    if [ -n "$lines" ]; then
        printf '%s\n' "$lines" | "${sudo_cmd[@]}" tee "$parts/morvantel-deb-src.list" >/dev/null
    fi
}

# True when every Sources index that apt is configured for has been downloaded.
have_source_indexes() {
    local files
    files=$(apt-get indextargets --format '$(FILENAME)' 'Created-By: Sources')
    [ -n "$files" ] || return 1
    local f
    for f in $files; do
        [ -e "$f" ] || return 1
    done
}

apt_update() {
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get update -qq
}

log=$dir/build.log
work=$dir/work
rm -rf "$work"
mkdir -p "$work/src"
: >"$log"
fail() {
    echo "windows_deps.sh: $1 failed; the last lines of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
}
quiet() {
    "$@" >>"$log" 2>&1
}

if ! apt-get indextargets --format '$(CREATED_BY)' | grep -qx Sources; then
    add_deb_src
fi
have_source_indexes || apt_update

# apt downloads as its own user _apt, who cannot write to a folder of root's; run as root, it would
# fall back to downloading unsandboxed with a warning, so it is told to do so from the start.
fetch_opts=(-qq --download-only)
[ "$(id -u)" -ne 0 ] || fetch_opts+=(-o APT::Sandbox::User=root)

# Unpacks a source package of format 3.0 (quilt) whose only missing files are component tarballs
# (NAME.orig-COMPONENT.tar.*, which dpkg-source would unpack into the folder COMPONENT): the main
# tarball and the Debian tarball, then each patch of the series, except those that touch nothing
# but a missing component. Debian's editorconfig-core keeps the upstream test suite in such a
# component, which the library does not need and a mirror may not carry.
unpack_without_components() {
    local dsc=$1 dest=$2 missing_dirs=$3 orig debian p files
    grep -qx 'Format: 3.0 (quilt)' "$dsc" || return 1
    orig=$(ls "${dsc%-*}".orig.tar.* 2>/dev/null | head -n 1) || return 1
    debian=$(ls "${dsc%.dsc}".debian.tar.* 2>/dev/null | head -n 1) || return 1
    [ -n "$orig" ] && [ -n "$debian" ] || return 1
    mkdir -p "$dest"
    tar -xf "$orig" -C "$dest" --strip-components=1 && tar -xf "$debian" -C "$dest" || return 1
    [ -f "$dest/debian/patches/series" ] || return 0
    while read -r p _; do
        case $p in '' | '#'*) continue ;; esac
        files=$(sed -n 's|^+++ [^/]*/\([^[:space:]]*\).*|\1|p' "$dest/debian/patches/$p" |
            grep -Ev "^($missing_dirs)/" || true)
        if [ -z "$files" ]; then
            echo "skipping $p: it changes only $missing_dirs" >>"$log"
            continue
        fi
        quiet patch -d "$dest" -p1 -s -f --no-backup-if-mismatch <"$dest/debian/patches/$p" ||
            return 1
    done <"$dest/debian/patches/series"
}

# Downloads source package $1 at version $2 (apt checks each file against the signed index) and
# unpacks it into $work/$1. Fails when a file that the library needs cannot be had.
fetch_version() {
    local pkg=$1 version=$2 d=$work/src/$1_$2 dsc name missing=()
    mkdir -p "$d"
    (cd "$d" && apt-get source "${fetch_opts[@]}" "$pkg=$version") >>"$log" 2>&1 || true
    dsc=$d/${pkg}_${version#*:}.dsc
    [ -f "$dsc" ] || return 1
    for name in $(awk '/^Files:/ { f = 1; next } f && /^ / { print $3; next } { f = 0 }' "$dsc"); do
        [ -f "$d/$name" ] || missing+=("$name")
    done
    if ((${#missing[@]} == 0)); then
        quiet dpkg-source --no-check -x "$dsc" "$work/$pkg"
        return
    fi
    local component dirs=
    for name in "${missing[@]}"; do
        component=$(expr "$name" : '.*\.orig-\([A-Za-z0-9-]*\)\.tar\.[a-z0-9]*$') || return 1
        dirs=${dirs:+$dirs|}$component
    done
    echo "$pkg $version: the archive lacks ${missing[*]}; unpacking without it" >>"$log"
    rm -rf "$work/$pkg"
    unpack_without_components "$dsc" "$work/$pkg" "$dirs"
}

# Fetches source package $1, preferring version $2, else the newest that the archive can give
# whole; prints the version it unpacked.
fetch_source() {
    local pkg=$1 want=$2 version
    apt-cache showsrc --only-source "$pkg" 2>/dev/null | grep -qx "Version: $want" || apt_update
    for version in "$want" $(apt-cache showsrc --only-source "$pkg" | sed -n 's/^Version: //p' |
        grep -vxF "$want" | sort -Vru); do
        if fetch_version "$pkg" "$version"; then
            [ "$version" = "$want" ] ||
                echo "windows_deps.sh: $pkg $want cannot be downloaded here; using $version" >&2
            echo "$version"
            return
        fi
        rm -rf "${work:?}/$pkg"
    done
    fail "downloading the sources of $pkg"
}

editorconfig_version=$(fetch_source "${editorconfig%%=*}" "${editorconfig#*=}")
pcre2_version=$(fetch_source "${pcre2%%=*}" "${pcre2#*=}")
libgit2_version=$(fetch_source "${libgit2%%=*}" "${libgit2#*=}")
http_parser_version=$(fetch_source "${http_parser%%=*}" "${http_parser#*=}")

# The libraries are built with their own build files and the project's MinGW toolchain, as
# static libraries only, optimised as Debian builds them (-O2); of all that they would install,
# only each library and its headers are copied.
build=$work/build
stage=$work/prefix
mkdir -p "$stage/include/editorconfig" "$stage/lib"
configure() {
    local name=$1
    shift
    quiet cmake -S "$work/$name" -B "$build/$name" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" "$@" ||
        fail "configuring $name"
}
compile() {
    quiet cmake --build "$build/$1" --target "$2" || fail "building $1"
}

# PCRE2 with 8-bit code units, as EditorConfig uses it; no JIT (EditorConfig compiles its patterns
# without it), no pcre2grep, no tests.
configure pcre2 -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DPCRE2_BUILD_PCRE2_8=ON \
    -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_SUPPORT_JIT=OFF \
    -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SHOW_REPORT=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_BZip2=ON -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Readline=ON -DCMAKE_DISABLE_FIND_PACKAGE_Editline=ON
compile pcre2 pcre2-8-static
cp "$build/pcre2/libpcre2-8.a" "$stage/lib/"
cp "$build/pcre2/pcre2.h" "$stage/include/"

# EditorConfig's own FindPCRE2 is given the static PCRE2 above; PCRE2_STATIC makes pcre2.h declare
# its functions without dllimport. BUILD_STATICALLY_LINKED_EXE leaves the shared library out.
configure editorconfig-core -DPCRE2_INCLUDE_DIR="$stage/include" \
    -DPCRE2_LIBRARY_RELEASE="$stage/lib/libpcre2-8.a" -DPCRE2_STATIC=ON \
    -DBUILD_STATICALLY_LINKED_EXE=ON -DBUILD_DOCUMENTATION=OFF
compile editorconfig-core editorconfig_static
cp "$build/editorconfig-core/lib/libeditorconfig.a" "$stage/lib/"
cp "$work/editorconfig-core/include/editorconfig/"*.h "$stage/include/editorconfig/"

# http-parser is one C file, which upstream's Makefile (its target package, which Debian builds)
# compiles into a static library with HTTP_PARSER_STRICT=0; this does the same with the MinGW
# compiler. libgit2 uses it only for its http:// transport, which a walk never calls, but it
# will not build without an http-parser, and Debian's +ds tarball leaves out the copy it bundles.
http_parser_build=$build/http-parser
mkdir -p "$http_parser_build"
quiet "$cc" -O2 -DNDEBUG -DHTTP_PARSER_STRICT=0 -Wa,-muse-unaligned-vector-move \
    -I"$work/http-parser" -c "$work/http-parser/http_parser.c" \
    -o "$http_parser_build/http_parser.o" || fail "building http-parser"
quiet "$target-ar" rcs "$stage/lib/libhttp_parser.a" "$http_parser_build/http_parser.o" ||
    fail "building http-parser"
cp "$work/http-parser/http_parser.h" "$stage/include/"
cp "$mingw_lib/libz.a" "$stage/lib/"

# libgit2 with everything a walk uses (repositories, the index, objects, ignore rules, pathspecs)
# and nothing that talks to a network: no HTTPS, WinHTTP, SSH, NTLM or GSSAPI; no command-line
# program, tests or examples. Debian's +ds tarball ships none of the copies of zlib, http-parser,
# PCRE and WinHTTP that upstream bundles, so each library it uses is named here, and the
# searches for the TLS libraries, which are not wanted, are turned off. SHA-1 (with collision
# detection) and SHA-256 are libgit2's own code. PCRE2_STATIC makes pcre2.h declare PCRE2's
# functions without dllimport, as for EditorConfig above; the later CMAKE_C_FLAGS_RELEASE outranks
# the one configure() passes.
configure libgit2 -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG -DPCRE2_STATIC" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_CLI=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_FUZZERS=OFF -DUSE_HTTPS=OFF -DUSE_WINHTTP=OFF -DUSE_SSH=OFF -DUSE_NTLMCLIENT=OFF \
    -DUSE_GSSAPI=OFF -DUSE_SHA1=CollisionDetection -DUSE_SHA256=Builtin \
    -DUSE_HTTP_PARSER=system -DHTTP_PARSER_INCLUDE_DIR="$stage/include" \
    -DHTTP_PARSER_LIBRARY="$stage/lib/libhttp_parser.a" \
    -DREGEX_BACKEND=pcre2 -DPCRE2_INCLUDE_DIR="$stage/include" \
    -DPCRE2_LIBRARY="$stage/lib/libpcre2-8.a" -DCMAKE_DISABLE_FIND_PACKAGE_PCRE=ON \
    -DUSE_BUNDLED_ZLIB=OFF -DZLIB_INCLUDE_DIR="$mingw_include" -DZLIB_LIBRARY="$stage/lib/libz.a" \
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON -DCMAKE_DISABLE_FIND_PACKAGE_mbedTLS=ON \
    -DENABLE_REPRODUCIBLE_BUILDS=ON
compile libgit2 libgit2package
cp "$build/libgit2/libgit2.a" "$stage/lib/"
cp -r "$work/libgit2/include/git2.h" "$work/libgit2/include/git2" "$stage/include/"
# A static archive does not say what it needs, and libgit2's pkg-config file names only some of
# it (not the system's ws2_32), so the list is written here, in link order, for
# cmake/LibGit2.cmake; a path starting with lib/ is inside the prefix.
printf '%s\n' lib/libhttp_parser.a lib/libpcre2-8.a lib/libz.a ws2_32 >"$stage/lib/libgit2.link"
# The list is proved complete by linking a program with every object of the archive, whatever
# part of libgit2 a later program happens to use.
link_check=$build/libgit2-link-check
mkdir -p "$link_check"
printf 'int main(void) { return 0; }\n' >"$link_check/main.c"
link_libs=()
while read -r lib; do
    case $lib in lib/*) link_libs+=("$stage/$lib") ;; *) link_libs+=("-l$lib") ;; esac
done <"$stage/lib/libgit2.link"
quiet "$cc" -static "$link_check/main.c" -o "$link_check/main.exe" -Wl,--whole-archive \
    "$stage/lib/libgit2.a" -Wl,--no-whole-archive "${link_libs[@]}" ||
    fail "linking every part of libgit2 with the libraries in libgit2.link"

printf 'editorconfig-core %s\npcre2 %s\nlibgit2 %s\nhttp-parser %s\nzlib %s\n' \
    "$editorconfig_version" "$pcre2_version" "$libgit2_version" "$http_parser_version" \
    "${zlib#*=}" >"$stage/versions"
echo "$stamp" >"$stage/stamp"
rm -rf "$prefix"
mv "$stage" "$prefix"
rm -rf "$work"
echo "EditorConfig $editorconfig_version with PCRE2 $pcre2_version, libgit2 $libgit2_version" \
    "with http-parser $http_parser_version and zlib ${zlib#*=} for Windows: $prefix"
