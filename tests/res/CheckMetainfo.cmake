# Checks that the installed AppStream metainfo announces the version that the programs report,
# so that software centres never offer a release under a stale number, and that every screenshot
# it names is one of the committed pictures, so that a renamed or forgotten one is caught here.
#   cmake -DMETAINFO=<file> -DVERSION=<project version> -DSCREENSHOTS=<folder>
#         -P CheckMetainfo.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${METAINFO}" metainfo)
string(REGEX MATCHALL "<release [^>]*version=\"[^\"]*\"" releases "${metainfo}")
if(NOT releases)
    message(FATAL_ERROR "${METAINFO}: names no release")
endif()
# The newest release comes first.
list(GET releases 0 newest)
string(REGEX REPLACE ".*version=\"([^\"]*)\"" "\\1" newest "${newest}")
if(NOT newest STREQUAL VERSION)
    message(FATAL_ERROR "${METAINFO}: the newest release is ${newest}, the programs say ${VERSION}")
endif()
message(STATUS "${METAINFO}: release ${newest}")

string(REGEX MATCHALL "<image>[^<]*</image>" images "${metainfo}")
if(NOT images)
    message(FATAL_ERROR "${METAINFO}: names no screenshot")
endif()
foreach(image IN LISTS images)
    string(REGEX REPLACE "^<image>.*/([^/<]*)</image>$" "\\1" name "${image}")
    if(NOT EXISTS "${SCREENSHOTS}/${name}")
        message(FATAL_ERROR "${METAINFO}: the screenshot ${name} is not in ${SCREENSHOTS}")
    endif()
endforeach()
message(STATUS "${METAINFO}: screenshots ${images}")
