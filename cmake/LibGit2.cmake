# morvantel::libgit2: the libgit2 library (<git2.h>), through which morvantel-cli opens the
# repository a walked folder lies in and asks it which files its ignore rules leave out, so that
# a walk names the files git would name. MORVANTEL_HAVE_LIBGIT2 tells whether this build has it.
#   Linux:       the system's shared library (Debian's libgit2-dev), found with pkg-config. Its
#                static archive would drag in mbedTLS, libssh2 and the rest of Debian's network
#                stack, which a walk never uses.
#   Windows:     the static library that scripts/windows_deps.sh builds from Debian's sources of
#                the same version, without HTTPS, SSH, NTLM or GSSAPI, with the static zlib,
#                http-parser and PCRE2 it was built against and the system libraries behind them.
#   Other cross builds (64-bit ARM): none, for the reason cmake/EditorConfig.cmake gives.
set(MORVANTEL_HAVE_LIBGIT2 OFF)

if(WIN32)
    set(MORVANTEL_LIBGIT2_PREFIX ${PROJECT_SOURCE_DIR}/build/windows-deps/prefix
        CACHE PATH "Where scripts/windows_deps.sh installed libgit2 and its libraries for Windows")
    set(_git2_prefix ${MORVANTEL_LIBGIT2_PREFIX})
    if(EXISTS ${_git2_prefix}/stamp AND EXISTS ${_git2_prefix}/lib/libgit2.a
       AND EXISTS ${_git2_prefix}/lib/libgit2.link AND EXISTS ${_git2_prefix}/include/git2.h)
        add_library(morvantel::libgit2 STATIC IMPORTED GLOBAL)
        # The script records the libraries that libgit2 itself needs, in link order, as its
        # pkg-config file names them; a static archive carries no such list.
        file(STRINGS ${_git2_prefix}/lib/libgit2.link _git2_link)
        list(TRANSFORM _git2_link REPLACE "^lib/" "${_git2_prefix}/lib/")
        set_target_properties(morvantel::libgit2 PROPERTIES
            IMPORTED_LOCATION ${_git2_prefix}/lib/libgit2.a
            INTERFACE_INCLUDE_DIRECTORIES ${_git2_prefix}/include
            INTERFACE_LINK_LIBRARIES "${_git2_link}")
        set(MORVANTEL_HAVE_LIBGIT2 ON)
        message(STATUS "libgit2 for Windows: ${_git2_prefix}/lib/libgit2.a")
    else()
        message(WARNING "libgit2 for Windows is not built in ${_git2_prefix}: run "
                        "scripts/windows_deps.sh (scripts/setup.sh windows runs it). The build "
                        "goes on without it.")
    endif()
elseif(NOT CMAKE_CROSSCOMPILING)
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(MORVANTEL_LIBGIT2 QUIET IMPORTED_TARGET GLOBAL libgit2)
    endif()
    if(MORVANTEL_LIBGIT2_FOUND)
        add_library(morvantel::libgit2 ALIAS PkgConfig::MORVANTEL_LIBGIT2)
        set(MORVANTEL_HAVE_LIBGIT2 ON)
        message(STATUS "libgit2: ${MORVANTEL_LIBGIT2_VERSION} (pkg-config)")
    else()
        message(WARNING "libgit2 is not installed (Debian package libgit2-dev; "
                        "scripts/setup.sh installs it). The build goes on without it.")
    endif()
else()
    message(STATUS "libgit2: not available when cross-compiling for "
                   "${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}; built without it")
endif()
