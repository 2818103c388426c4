# Checks that the AppStream metainfo declares the licence that LICENSE grants, so that software
# centres show the program's real terms (a metainfo without one shows it as of unknown licence).
# LICENSE opens as SPDX's texts do, with "<SPDX identifier> License" on its first line; that
# identifier is what the metainfo's project_license must say.
#   cmake -DMETAINFO=<file> -DLICENSE=<LICENSE> -P CheckMetainfoLicence.cmake
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${LICENSE}" heading LIMIT_COUNT 1)
if(NOT heading MATCHES "^([A-Za-z0-9.+-]+) License$")
    message(FATAL_ERROR "${LICENSE}: the first line '${heading}' names no licence")
endif()
set(granted "${CMAKE_MATCH_1}")

file(READ "${METAINFO}" metainfo)
string(REGEX MATCHALL "<project_license>[^<]*</project_license>" declared "${metainfo}")
list(LENGTH declared count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "${METAINFO}: ${count} project_license elements, not one")
endif()
string(REGEX REPLACE "^<project_license>(.*)</project_license>$" "\\1" declared "${declared}")
if(NOT declared STREQUAL granted)
    message(FATAL_ERROR "${METAINFO}: project_license is '${declared}', LICENSE grants ${granted}")
endif()
message(STATUS "${METAINFO}: project_license ${declared}, as LICENSE")
