# What `cmake --install` puts where, and the .deb that CPack makes of it (`make package`).
#   bin/                                  mirelo, mirelo-cli, mirelo-termsim
#   share/mirelo/                         the language files and NoPhoto.bmp
#   share/applications/mirelo.desktop     the console's menu entry
#   share/icons/hicolor/*/apps/mirelo.*   its icon, SVG and PNG sizes
#   lib/systemd/system/mirelo-serve.service   mirelo-cli serve as the user "mirelo"
#   lib/systemd/user/mirelo-serve.service     mirelo-cli serve in a person's own session
#   lib/sysusers.d/mirelo.conf            that user
# The programs find share/mirelo from their own folder (store::installedDataDir()); each user's
# data folder stays their own.
include(GNUInstallDirs)

file(RELATIVE_PATH MIRELO_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/mirelo)
target_compile_definitions(mirelo_store PRIVATE MIRELO_DATA_FROM_BIN="${MIRELO_DATA_FROM_BIN}")


if(MIRELO_BUILD_UI)
  install(TARGETS mirelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/resources/app/mirelo.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/app/mirelo.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/app/mirelo-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME mirelo.png)
  endforeach()
endif()
install(TARGETS mirelo-cli mirelo-termsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${lang_files} ${CMAKE_SOURCE_DIR}/resources/NoPhoto.bmp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mirelo)
# The units name the program where it is installed: the prefix of `cmake --install`.
install(CODE "
  set(MIRELO_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(${CMAKE_SOURCE_DIR}/resources/systemd/mirelo-serve.service.in
                 ${CMAKE_BINARY_DIR}/systemd/system/mirelo-serve.service @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/resources/systemd/mirelo-serve-user.service.in
                 ${CMAKE_BINARY_DIR}/systemd/user/mirelo-serve.service @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/systemd/system/mirelo-serve.service
        DESTINATION lib/systemd/system)
install(FILES ${CMAKE_BINARY_DIR}/systemd/user/mirelo-serve.service DESTINATION lib/systemd/user)
install(FILES ${CMAKE_SOURCE_DIR}/resources/systemd/mirelo.sysusers DESTINATION lib/sysusers.d
        RENAME mirelo.conf)

# The .deb installs under /usr (the units are written for the prefix CPack installs to). The
# Qt libraries come from dpkg-shlibdeps; the SQL drivers, the SVG icon loader and the speech
# engine are plugins it cannot see.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Mirelo developers <mirelo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Console for fingerprint time-attendance terminals, with a record download service")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, qt6-speech-speechd-plugin | qt6-speech-flite-plugin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/cmake/debian/postinst ${CMAKE_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
