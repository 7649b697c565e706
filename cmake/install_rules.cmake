# `cmake --install build --prefix PREFIX`: the program, its resource folder and the web
# process's extension where the program finds them relative to itself, and the desktop entry,
# the MIME type and the icons where the freedesktop conventions put them.
include(GNUInstallDirs)

install(TARGETS sonavell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS sonavell_answer_bytes LIBRARY DESTINATION ${SONAVELL_EXTENSION_DESTINATION})
install(DIRECTORY ${CMAKE_BINARY_DIR}/resources/ DESTINATION ${SONAVELL_RESOURCE_DESTINATION}
        USE_SOURCE_PERMISSIONS)

set(APP_ID com.morlenko.corvessa)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${APP_ID}.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
foreach(size 32x32 128x128 256x256)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME ${APP_ID}.png)
endforeach()

# The entry starts the program by its installed path, so that a prefix outside PATH (such as
# ~/.local/bin on some desktops) still works; the prefix is known only when installing.
install(CODE "
  set(program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/sonavell\")
  include(${PROJECT_SOURCE_DIR}/cmake/desktop_entry.cmake)
  desktop_entry(${PROJECT_SOURCE_DIR}/packaging/${APP_ID}.desktop.in \"\${program}\"
                ${CMAKE_BINARY_DIR}/${APP_ID}.desktop)
")
install(FILES ${CMAKE_BINARY_DIR}/${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Installed straight onto a system (no DESTDIR staging, as a package build does), the desktop's
# caches are brought up to date so that the entry and the file type work at once.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(share \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
    foreach(step \"update-mime-database;\${share}/mime\"
                 \"update-desktop-database;-q;\${share}/applications\"
                 \"gtk-update-icon-cache;-q;-t;-f;\${share}/icons/hicolor\")
      list(POP_FRONT step tool)
      find_program(found_\${tool} \${tool})
      if(found_\${tool})
        execute_process(COMMAND \${found_\${tool}} \${step})
      endif()
    endforeach()
  endif()
")
