# What `cmake --install` puts where, and the Debian package CPack makes of it.
# libtavisto is private to the two programs: it goes into a folder of its own
# under the library folder, and the programs find it relative to themselves,
# so an install under any prefix (or a DESTDIR) runs without LD_LIBRARY_PATH.

install(TARGETS tavisto-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tavisto)
  install(TARGETS tavisto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET tavisto_native)
  get_target_property(native_type tavisto_native TYPE)
  if(native_type STREQUAL "SHARED_LIBRARY")
    install(TARGETS tavisto_native LIBRARY DESTINATION ${TAVISTO_INSTALL_PRIVATE_LIBDIR} NAMELINK_SKIP)
  endif()
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${TAVISTO_INSTALL_HELPDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/org.tavisto.Tavisto.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.tavisto.Tavisto.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/tavisto-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME tavisto.xml)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/tavisto.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/tavisto-48.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME tavisto.png)

# Manual pages, compressed as Debian keeps them (-n: no time stamp, so the
# package is reproducible).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(gzipped_outputs "")
function(tavisto_gzip source out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gz
    COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${out}
    DEPENDS ${source} VERBATIM)
  set(gzipped_outputs ${gzipped_outputs} ${out} PARENT_SCOPE)
endfunction()
foreach(page tavisto.1 tavisto-tool.1)
  tavisto_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/gz/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/gz/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
tavisto_gzip(${PROJECT_SOURCE_DIR}/data/debian/changelog ${CMAKE_BINARY_DIR}/gz/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/gz/changelog.gz ${PROJECT_SOURCE_DIR}/data/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavisto)
add_custom_target(tavisto_man ALL DEPENDS ${gzipped_outputs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavisto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tavisto developers <tavisto@users.noreply.localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tape-deck recorder and player for screen reader users")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tavisto records the radio or a concert into a tape file, splits it into
songs where the sound pauses, and plays, marks, names, edits and exports the
songs as WAV, MP3 or WMA files, entirely from the keyboard and with every
control and event spoken in Japanese. Timers start and stop recordings
unattended and can power the computer off afterwards.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies are what the binaries link, as dpkg-shlibdeps finds them; the
# private library is found in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/native)
# LAME is opened only when an MP3 export runs; speech and sound are services.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libmp3lame0, speech-dispatcher, orca, pulseaudio | pipewire-pulse")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
