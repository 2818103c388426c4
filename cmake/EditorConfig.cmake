# morvantel::editorconfig: the EditorConfig project's own C library (<editorconfig/editorconfig.h>),
# through which morvantel-cli takes each file's settings from the .editorconfig files above it, so
# that it reads them exactly as the editors do. MORVANTEL_HAVE_EDITORCONFIG tells whether this
# build has it.
#   Linux:       the system's library (Debian's libeditorconfig-dev): its static archive with the
#                system's PCRE2, or else the shared library, found with pkg-config.
#   Windows:     the static library that scripts/windows_deps.sh builds from Debian's sources of
#                the same version, with the static PCRE2 it matches globs with and the system's
#                shlwapi (for PathIsRelative) behind it.
#   Other cross builds (64-bit ARM): none. Debian has the arm64 library only as a multiarch
#                package, and installing it beside the machine's own packages brings the arm64 C
#                library's headers and forces upgrades of the machine's own packages that must
#                keep the version of their new arm64 twins.
set(MORVANTEL_HAVE_EDITORCONFIG OFF)
# Whether the library is linked statically, so that the linker can route its own calls of its
# INI reader and of PCRE2's compiler through morvantel-cli's memory of them (--wrap). With the
# shared library those calls stay inside it, and every look-up reads and compiles anew.
set(MORVANTEL_EDITORCONFIG_STATIC OFF)

if(WIN32)
    set(MORVANTEL_EDITORCONFIG_PREFIX ${PROJECT_SOURCE_DIR}/build/windows-deps/prefix
        CACHE PATH "Where scripts/windows_deps.sh installed EditorConfig and PCRE2 for Windows")
    set(_ec_prefix ${MORVANTEL_EDITORCONFIG_PREFIX})
    if(EXISTS ${_ec_prefix}/stamp AND EXISTS ${_ec_prefix}/lib/libeditorconfig.a
       AND EXISTS ${_ec_prefix}/lib/libpcre2-8.a
       AND EXISTS ${_ec_prefix}/include/editorconfig/editorconfig.h)
        add_library(morvantel::editorconfig STATIC IMPORTED GLOBAL)
        # The consumer includes only <editorconfig/editorconfig.h>, never pcre2.h, so PCRE2_STATIC
        # was needed when the library was compiled and is not needed here.
        set_target_properties(morvantel::editorconfig PROPERTIES
            IMPORTED_LOCATION ${_ec_prefix}/lib/libeditorconfig.a
            INTERFACE_INCLUDE_DIRECTORIES ${_ec_prefix}/include
            INTERFACE_LINK_LIBRARIES "${_ec_prefix}/lib/libpcre2-8.a;shlwapi")
        set(MORVANTEL_HAVE_EDITORCONFIG ON)
        set(MORVANTEL_EDITORCONFIG_STATIC ON)
        file(STRINGS ${_ec_prefix}/versions _ec_versions)
        list(JOIN _ec_versions ", " _ec_versions)
        message(STATUS "EditorConfig for Windows: ${_ec_versions} (${_ec_prefix})")
    else()
        message(WARNING "EditorConfig for Windows is not built in ${_ec_prefix}: run "
                        "scripts/windows_deps.sh (scripts/setup.sh windows runs it). The build "
                        "goes on without it.")
    endif()
elseif(NOT CMAKE_CROSSCOMPILING)
    # The static library, which Debian's package holds beside the shared one, lets
    # morvantel-cli keep what the library reads and compiles for the rest of a run (see
    # MORVANTEL_EDITORCONFIG_STATIC below); the shared one is the fallback.
    find_path(MORVANTEL_EDITORCONFIG_INCLUDE_DIR editorconfig/editorconfig.h)
    find_library(MORVANTEL_EDITORCONFIG_ARCHIVE NAMES libeditorconfig.a)
    find_library(MORVANTEL_PCRE2_LIBRARY NAMES pcre2-8)
    if(MORVANTEL_EDITORCONFIG_INCLUDE_DIR AND MORVANTEL_EDITORCONFIG_ARCHIVE
       AND MORVANTEL_PCRE2_LIBRARY)
        add_library(morvantel::editorconfig STATIC IMPORTED GLOBAL)
        set_target_properties(morvantel::editorconfig PROPERTIES
            IMPORTED_LOCATION ${MORVANTEL_EDITORCONFIG_ARCHIVE}
            INTERFACE_INCLUDE_DIRECTORIES ${MORVANTEL_EDITORCONFIG_INCLUDE_DIR}
            INTERFACE_LINK_LIBRARIES ${MORVANTEL_PCRE2_LIBRARY})
        set(MORVANTEL_HAVE_EDITORCONFIG ON)
        set(MORVANTEL_EDITORCONFIG_STATIC ON)
        message(STATUS "EditorConfig: ${MORVANTEL_EDITORCONFIG_ARCHIVE}")
    else()
        find_package(PkgConfig QUIET)
        if(PKG_CONFIG_FOUND)
            pkg_check_modules(MORVANTEL_EDITORCONFIG QUIET IMPORTED_TARGET GLOBAL editorconfig)
        endif()
        if(MORVANTEL_EDITORCONFIG_FOUND)
            add_library(morvantel::editorconfig ALIAS PkgConfig::MORVANTEL_EDITORCONFIG)
            set(MORVANTEL_HAVE_EDITORCONFIG ON)
            message(STATUS "EditorConfig: ${MORVANTEL_EDITORCONFIG_VERSION} (pkg-config)")
        else()
            message(WARNING "EditorConfig's library is not installed (Debian package "
                            "libeditorconfig-dev; scripts/setup.sh installs it). The build goes "
                            "on without it.")
        endif()
    endif()
else()
    message(STATUS "EditorConfig: not available when cross-compiling for "
                   "${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}; built without it")
endif()
