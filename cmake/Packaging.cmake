# The Debian package: `cmake --build build --target package` writes trevik_<version>_<arch>.deb
# into the build folder. Programs go to /usr/bin, each with a manual page printed by the
# program itself (--man, from the same option table as its --help), plus the desktop entry,
# the icon and the package's documents. Dependencies come from dpkg-shlibdeps. Not part of
# the normal build: only the package (or install) target runs this.

include(GNUInstallDirs)

set(TREVIK_PACKAGE_MAINTAINER "trevik maintainers <maintainers@users.noreply.c-seed-a2d476b8.example>"
    CACHE STRING "Maintainer field of the Debian package")

# The programs that exist in this build; the optional ones are built by their own folders.
set(trevik_packaged_programs)
foreach(program trevik trevik-headless trevik-import trevik-report trevik_launcher trevik-simbroker
                trevik-sweep)
  if(TARGET ${program})
    list(APPEND trevik_packaged_programs ${program})
  endif()
endforeach()
install(TARGETS ${trevik_packaged_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are written at install time by the built programs themselves.
foreach(program ${trevik_packaged_programs})
  install(CODE "
    set(man_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
    file(MAKE_DIRECTORY \"\${man_dir}\")
    execute_process(COMMAND \"$<TARGET_FILE:${program}>\" --man
                    OUTPUT_FILE \"\${man_dir}/${program}.1\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"${program} --man failed (\${status}): every packaged program prints its manual page from its option table (base/program_help.h)\")
    endif()
    execute_process(COMMAND gzip -9nf \"\${man_dir}/${program}.1\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"cannot compress the manual page of ${program}\")
    endif()
  ")
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/trevik.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/trevik.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/trevik)
install(CODE "
  set(doc_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/doc/trevik\")
  file(MAKE_DIRECTORY \"\${doc_dir}\")
  file(COPY_FILE \"${PROJECT_SOURCE_DIR}/packaging/changelog\" \"\${doc_dir}/changelog\")
  execute_process(COMMAND gzip -9nf \"\${doc_dir}/changelog\" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR \"cannot compress the changelog\")
  endif()
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "automatic trader of overseas index futures")
set(CPACK_PACKAGE_DESCRIPTION
    "trevik trades the CME Nasdaq-100 and S&P 500 mini and micro contracts and
the Hang Seng contracts by itself under about 170 settings: with a window
(trevik) or without one (trevik-headless), with a report of the closed trades
(trevik-report) and an updating launcher (trevik_launcher). A simulated
brokerage replays a day of ticks in seconds.")
set(CPACK_PACKAGE_CONTACT "${TREVIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TREVIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-nanum")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
