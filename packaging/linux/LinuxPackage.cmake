# The Linux package's own files (manual pages in English and Japanese, shell completions, the
# Debian copyright and changelog) and the Debian package of one build, made by CPack:
#   cmake --build --preset release --target deb
# writes <build>/packages/morvantel_<version>_<architecture>.deb.
#
# The top-level CMakeLists.txt includes this file after every program target exists.
function(morvantel_add_linux_package)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    find_program(GZIP gzip REQUIRED)
    set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    set(work ${CMAKE_BINARY_DIR}/packaging/linux)
    file(MAKE_DIRECTORY ${work})

    # morvantel-cli's manual pages come from its --help, and its completions from the parser's
    # table of options (which morvantel-cli-options prints) with the help's descriptions, so that
    # adding an option to the table and the help text is all it takes to describe and complete it. The English page goes to man1
    # and the Japanese one to ja/man1, where `man -L ja` finds it; each is made from the help that
    # the program prints in its language, which it takes from the environment as gettext does, so
    # the script runs it with LANGUAGE empty and LC_ALL naming the language. The completions are
    # made once, from the English help. Debian keeps manual pages compressed; -n leaves the name
    # and time out, so the same page gives the same bytes.
    set(bash_completion ${work}/bash-completion/morvantel-cli)
    set(zsh_completion ${work}/zsh/_morvantel-cli)
    set(docs_script ${Python3_EXECUTABLE} ${here}/make_cli_docs.py)
    set(cli_page ${work}/man1/morvantel-cli.1)
    set(cli_ja_page ${work}/ja/man1/morvantel-cli.1)
    add_custom_command(
        OUTPUT ${cli_page} ${cli_page}.gz ${bash_completion} ${zsh_completion}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/man1 ${work}/bash-completion ${work}/zsh
        COMMAND ${docs_script} --locale=C --option-table=$<TARGET_FILE:morvantel-cli-options>
                $<TARGET_FILE:morvantel-cli> ${here}/morvantel-cli.1.in
                ${PROJECT_VERSION} ${MORVANTEL_RELEASE_DATE} ${cli_page} ${bash_completion}
                ${zsh_completion}
        COMMAND ${GZIP} -9nf -k ${cli_page}
        DEPENDS morvantel-cli morvantel-cli-options ${here}/make_cli_docs.py
                ${here}/morvantel-cli.1.in
        COMMENT "Writing morvantel-cli's English manual page and completions"
        VERBATIM)
    add_custom_command(
        OUTPUT ${cli_ja_page} ${cli_ja_page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/ja/man1
        COMMAND ${docs_script} --locale=ja_JP.UTF-8 $<TARGET_FILE:morvantel-cli>
                ${here}/morvantel-cli.ja.1.in ${PROJECT_VERSION} ${MORVANTEL_RELEASE_DATE}
                ${cli_ja_page}
        COMMAND ${GZIP} -9nf -k ${cli_ja_page}
        DEPENDS morvantel-cli ${here}/make_cli_docs.py ${here}/morvantel-cli.ja.1.in
        COMMENT "Writing morvantel-cli's Japanese manual page from its --help"
        VERBATIM)

    set(MORVANTEL_INSTALLED_HELP /usr/${MORVANTEL_INSTALL_DATADIR}/Morvantel.HLP)
    set(MORVANTEL_INSTALLED_EN_HELP /usr/${MORVANTEL_INSTALL_DATADIR}/Morvantel.en.HLP)
    set(dialog_page ${work}/man1/Morvantel.1)
    set(dialog_ja_page ${work}/ja/man1/Morvantel.1)
    configure_file(${here}/Morvantel.1.in ${dialog_page} @ONLY)
    configure_file(${here}/Morvantel.ja.1.in ${dialog_ja_page} @ONLY)
    set(changelog ${work}/changelog)
    configure_file(${here}/changelog ${changelog} COPYONLY)
    add_custom_command(
        OUTPUT ${dialog_page}.gz ${dialog_ja_page}.gz ${changelog}.gz
        COMMAND ${GZIP} -9nf -k ${dialog_page} ${dialog_ja_page} ${changelog}
        DEPENDS ${dialog_page} ${dialog_ja_page} ${changelog}
        VERBATIM)
    add_custom_target(morvantel_linux_docs ALL
        DEPENDS ${cli_page}.gz ${cli_ja_page}.gz ${dialog_page}.gz ${dialog_ja_page}.gz
                ${changelog}.gz ${bash_completion} ${zsh_completion})

    set(man1 ${CMAKE_INSTALL_MANDIR}/man1)
    set(ja_man1 ${CMAKE_INSTALL_MANDIR}/ja/man1)
    install(FILES ${cli_page}.gz DESTINATION ${man1})
    install(FILES ${cli_ja_page}.gz DESTINATION ${ja_man1})
    if(TARGET Morvantel)
        install(FILES ${dialog_page}.gz DESTINATION ${man1})
        install(FILES ${dialog_ja_page}.gz DESTINATION ${ja_man1})
    endif()
    install(FILES ${bash_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    install(FILES ${zsh_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
    # Debian keeps a package's licence in its copyright file, which carries the text of LICENSE in
    # its own format; a second copy would be one more file for lintian to flag.
    set(doc ${CMAKE_INSTALL_DATADIR}/doc/morvantel)
    install(FILES ${here}/copyright ${changelog}.gz DESTINATION ${doc})

    # The Debian package. dpkg-shlibdeps finds the libraries that the programs link; Qt's platform
    # plugins are loaded at run time, so the dialog names them itself, and the Japanese texts of
    # Qt's own choosers and a font that shows Japanese are recommended.
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGE_NAME morvantel)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_STRIP_FILES ON)
    # Directories as Debian wants them whatever the builder's umask.
    set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVANTEL_PUBLISHER} <${MORVANTEL_CONTACT}>")
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MORVANTEL_HOMEPAGE})
    set(CPACK_DEBIAN_PACKAGE_SECTION text)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    if(TARGET Morvantel)
        set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
        set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
            "qt6-translations-l10n, fonts-ipafont-gothic | fonts-noto-cjk | fonts-japanese-gothic")
    endif()
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exact and fast converter between TABs and spaces")
    # CPack writes the summary as the first line and this below it.
    set(CPACK_PACKAGE_DESCRIPTION
        "Morvantel rewrites the white space of plain text files: every TAB becomes the
spaces that reach the next tab stop, or every run of spaces that reaches a tab
stop becomes one TAB, for tab widths from 1 to 80. Every other byte is copied
unchanged, lines of any length are converted whole, and an output file is
replaced only when the conversion is complete.
.
The package holds a small dialog, Morvantel, and a command-line program for
scripts and pipes, morvantel-cli, with options to keep line ends as read and
to convert only the indentation or only the alignment. Their texts, help and
manual pages are in English and Japanese.")
    include(CPack)

    add_custom_target(deb
        COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
        DEPENDS morvantel-cli morvantel_linux_docs morvantel_help
        COMMENT "Making the Debian package in ${CMAKE_BINARY_DIR}/packages"
        VERBATIM)
    if(TARGET Morvantel)
        add_dependencies(deb Morvantel)
    endif()

    # The tests. The package is made from the optimised build; a sanitizer build's programs are
    # no package's.
    if(NOT MORVANTEL_BUILD_TESTS)
        return()
    endif()
    set(tests ${PROJECT_SOURCE_DIR}/tests/packaging)
    add_test(NAME packaging.cli_completion
             COMMAND ${tests}/CliCompletionTest.sh $<TARGET_FILE:morvantel-cli> ${bash_completion}
                     ${zsh_completion} $<TARGET_FILE:morvantel-cli-options>)
    set_tests_properties(packaging.cli_completion PROPERTIES SKIP_RETURN_CODE 77)
    add_test(NAME packaging.cli_docs_languages
             COMMAND ${tests}/CliDocsTest.sh ${here}/make_cli_docs.py ${Python3_EXECUTABLE})
    set_tests_properties(packaging.cli_docs_languages PROPERTIES SKIP_RETURN_CODE 77)
    if(TARGET Morvantel AND NOT MORVANTEL_SANITIZE)
        find_program(DPKG dpkg REQUIRED)
        execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE architecture
                        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        set(deb ${CPACK_PACKAGE_DIRECTORY}/morvantel_${PROJECT_VERSION}_${architecture}.deb)
        add_test(NAME packaging.deb_build
                 COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target deb)
        set_tests_properties(packaging.deb_build PROPERTIES FIXTURES_SETUP deb)
        add_test(NAME packaging.deb COMMAND ${tests}/DebianPackageTest.sh ${deb} ${PROJECT_VERSION}
                                            ${PROJECT_SOURCE_DIR}/LICENSE)
        # The dialog runs on an X server of its own, as in the end-to-end test, and like it alone.
        set_tests_properties(packaging.deb PROPERTIES
            FIXTURES_REQUIRED deb SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
    endif()
endfunction()

morvantel_add_linux_package()
