# Checks that the committed icon files are what the drawing script makes today, so that a change
# to the drawing cannot reach one platform's icon and not the other's.
#   cmake -DPYTHON=<python3> -DSCRIPT=<make_icons.py> -DICONS=<committed folder> -DOUT=<scratch>
#         -P CheckIconsUpToDate.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${PYTHON}" "${SCRIPT}" "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SCRIPT} failed: ${result}")
endif()
file(GLOB made RELATIVE "${OUT}" "${OUT}/*")
list(SORT made)
set(expected morvantel-128.png morvantel-16.xpm morvantel-256.png morvantel-32.xpm
    morvantel-48.png morvantel-64.png morvantel.ico morvantel.svg)
if(NOT made STREQUAL expected)
    message(FATAL_ERROR "${SCRIPT} made ${made}, not ${expected}")
endif()
foreach(name IN LISTS made)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${name}" "${ICONS}/${name}"
                    RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${ICONS}/${name} differs from what ${SCRIPT} makes now; "
                            "run the script and commit its output")
    endif()
endforeach()
message(STATUS "${ICONS}: ${made} are the script's output")
