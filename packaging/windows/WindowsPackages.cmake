# The Windows packages of one build: a zip of the programs, their help in Japanese and in English
# and the licence, for use without installing, and an installer made with NSIS. Both are made by
# one command:
#   cmake --build --preset windows --target windows_packages
# and land in <build>/packages/. The packages take the programs from the build's bin folder and
# wait for their targets where the build has them.
#
# res/CMakeLists.txt includes this file at the end of the top-level CMakeLists.txt, once every
# program target exists; the function keeps its variables to itself there.
function(morvantel_add_windows_packages)
    find_program(MAKENSIS makensis REQUIRED)
    set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    set(work ${CMAKE_BINARY_DIR}/packaging/windows)

    set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    set(programs ${bin}/Morvantel.exe ${bin}/morvantel-cli.exe)
    set(package_files ${programs} ${MORVANTEL_BUILT_HELP_FILES})
    set(package_targets morvantel_help)
    foreach(program Morvantel morvantel-cli)
        if(TARGET ${program})
            list(APPEND package_targets ${program})
        endif()
    endforeach()

    # Both packages carry the licence as LICENSE.txt, a name that Windows opens in Notepad, with
    # CR LF line ends, without which older Notepads run the whole text into one line.
    # LICENSE holds no @ sign, so configuring it copies it as it is.
    set(licence ${work}/LICENSE.txt)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${licence} @ONLY NEWLINE_STYLE CRLF)

    set(packages ${CMAKE_BINARY_DIR}/packages)
    set(MORVANTEL_WINDOWS_ZIP ${packages}/Morvantel-${PROJECT_VERSION}-win64.zip)
    set(MORVANTEL_WINDOWS_SETUP ${packages}/Morvantel-${PROJECT_VERSION}-setup.exe)

    # The zip holds its files at the top, so that "Extract all" gives one folder of them. Its file
    # times are the release date, and it leaves out the Unix owners and access times (-X), so that
    # the same build gives the same bytes.
    find_program(ZIP zip REQUIRED)
    find_program(TOUCH touch REQUIRED)
    set(zip_folder ${work}/zip)
    set(readme ${work}/README.txt)
    set(zip_names Morvantel.exe morvantel-cli.exe Morvantel.chm Morvantel.en.chm README.txt
                  LICENSE.txt)
    configure_file(${here}/README.txt.in ${readme} @ONLY NEWLINE_STYLE CRLF)
    add_custom_command(
        OUTPUT ${MORVANTEL_WINDOWS_ZIP}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_folder} ${MORVANTEL_WINDOWS_ZIP}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder} ${packages}
        COMMAND ${CMAKE_COMMAND} -E copy ${package_files} ${readme} ${licence} ${zip_folder}
        COMMAND ${CMAKE_COMMAND} -E chdir ${zip_folder}
                ${TOUCH} -d "${MORVANTEL_RELEASE_DATE} 00:00:00 UTC" ${zip_names}
        COMMAND ${CMAKE_COMMAND} -E chdir ${zip_folder}
                ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -q -9 ${MORVANTEL_WINDOWS_ZIP} ${zip_names}
        DEPENDS ${package_targets} ${package_files} ${readme} ${licence}
        COMMENT "Packing ${MORVANTEL_WINDOWS_ZIP}"
        VERBATIM)

    add_custom_command(
        OUTPUT ${MORVANTEL_WINDOWS_SETUP}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packages}
        COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DBIN_DIR=${bin}
                -DPRODUCT_NSH=${MORVANTEL_PRODUCT_NSH} -DICON_FILE=${MORVANTEL_ICON_ICO}
                -DLICENSE_FILE=${licence} -DOUT_FILE=${MORVANTEL_WINDOWS_SETUP}
                ${here}/Morvantel.nsi
        DEPENDS ${package_targets} ${package_files} ${MORVANTEL_PRODUCT_NSH} ${MORVANTEL_ICON_ICO}
                ${licence} ${here}/Morvantel.nsi
        COMMENT "Making the installer ${MORVANTEL_WINDOWS_SETUP}"
        VERBATIM)

    add_custom_target(windows_packages DEPENDS ${MORVANTEL_WINDOWS_ZIP} ${MORVANTEL_WINDOWS_SETUP})

    # ctest makes the packages first (as a fixture), then installs and removes them under wine. The
    # packages need both programs, so the test waits for the build to have them. The test reads the
    # installer's pages with the helper that reads the program's windows in its end-to-end test,
    # made in the same fixture.
    if(MORVANTEL_BUILD_TESTS AND TARGET Morvantel AND TARGET morvantel-cli)
        add_test(NAME packaging.windows_packages_build
                 COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}
                         --target windows_packages morvantel_window_texts)
        set_tests_properties(packaging.windows_packages_build
                             PROPERTIES FIXTURES_SETUP windows_packages)
        add_test(NAME packaging.windows_packages
                 COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/WindowsPackagesTest.sh
                         ${PROJECT_SOURCE_DIR}/scripts/wine.sh ${MORVANTEL_WINDOWS_SETUP}
                         ${MORVANTEL_WINDOWS_ZIP} ${bin} ${PROJECT_VERSION}
                         ${PROJECT_SOURCE_DIR}/LICENSE $<TARGET_FILE:morvantel_window_texts>)
        set_tests_properties(packaging.windows_packages PROPERTIES FIXTURES_REQUIRED windows_packages
                             RUN_SERIAL TRUE)
    endif()
endfunction()

morvantel_add_windows_packages()
