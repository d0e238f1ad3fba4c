# Installed layout: the program lives in lib/kokoelmo with the files it expects beside
# it (lueminut.txt, the office plugin); bin/kokoelmo links to it. Desktop entry, icons,
# file types and AppStream data go where the desktop looks for them.
include(GNUInstallDirs)
set(KOKOELMO_INSTALL_DIR lib/kokoelmo CACHE STRING "Folder of the installed program")

install(TARGETS kokoelmo RUNTIME DESTINATION ${KOKOELMO_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/lueminut.txt DESTINATION ${KOKOELMO_INSTALL_DIR})
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${KOKOELMO_INSTALL_DIR}/kokoelmo \"\${bin}/kokoelmo\" SYMBOLIC)
")

set(data ${PROJECT_SOURCE_DIR}/data)
install(FILES ${data}/fi.kokoelmo.Kokoelmo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${data}/fi.kokoelmo.Kokoelmo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${data}/kokoelmo-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME kokoelmo.xml)
install(FILES ${data}/icons/kokoelmo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${data}/icons/kokoelmo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kokoelmo.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kokoelmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kokoelmo <kokoelmo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Catalogue of a collection with pictures (Finnish)")
set(CPACK_PACKAGE_DESCRIPTION
    "Kokoelmo keeps a collection as one table with pictures per item, saved as Excel 4.0 worksheets.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6printsupport6 (>= 6.4), libjpeg62-turbo, libexif12, fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-calc-nogui | libreoffice-calc")
include(CPack)
