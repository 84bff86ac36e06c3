# What `cmake --install` puts where: the reader in bin/, the issue in
# share/lantern/ (where the reader looks for it, ../share/lantern from its own
# folder), the window module in lib/lantern/, the manual page, and for the
# window edition the desktop entry, its icons and the AppStream metainfo.
# Components: `reader` (the terminal reader and the issue) and `window`.
include(GNUInstallDirs)

# The program with its screens behind it. Installed as a plain file: an
# install/strip would cut the screens off.
install(PROGRAMS ${LANTERN_ISSUE_DIR}/lantern DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT reader)
install(FILES ${LANTERN_ISSUE_DIR}/LANTERN3.DAT ${LANTERN_ISSUE_DIR}/ZEPHYRUS.006 ${LANTERN_ISSUE_DIR}/ZEPHYRUS.007
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lantern COMPONENT reader)

# The manual page, written for scdoc (Debian's scdoc); without it the build
# leaves the page out.
find_program(LANTERN_SCDOC scdoc)
if(LANTERN_SCDOC)
  set(manual ${CMAKE_BINARY_DIR}/man/lantern.1)
  add_custom_command(OUTPUT ${manual}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${LANTERN_SCDOC} <${CMAKE_SOURCE_DIR}/dist/lantern.1.scd >${manual}
    DEPENDS ${CMAKE_SOURCE_DIR}/dist/lantern.1.scd
    COMMENT "Writing the manual page")
  add_custom_target(lantern_manual ALL DEPENDS ${manual})
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT reader)
else()
  message(STATUS "lantern: scdoc not found (Debian's scdoc): the manual page is not built")
endif()

# The icons: a square of the title screen's lettering, drawn as the VGA card
# shows it. 48, 128 and 256 for the desktop, 192 and 512 for the page.
get_property(issue_screens GLOBAL PROPERTY LANTERN_SCREEN_IMAGES)
if(issue_screens)
  list(GET issue_screens 0 title_screen)
  set(icon_dir ${CMAKE_BINARY_DIR}/icons)
  set(icons)
  foreach(size 48 128 192 256 512)
    list(APPEND icons ${icon_dir}/lantern-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${icons}
    COMMAND lantern-icons ${title_screen} ${icon_dir} 116 26 88
    DEPENDS lantern-icons ${title_screen}
    COMMENT "Drawing the icons from the title screen")
  add_custom_target(lantern_icons ALL DEPENDS ${icons})
  add_dependencies(lantern_icons lantern_screens)
endif()

if(TARGET lantern-window)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/lantern.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT window)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/io.github.lantern_reader.lantern.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)
  foreach(size 48 128 256)
    if(NOT TARGET lantern_icons)
      break()
    endif()
    install(FILES ${icon_dir}/lantern-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME lantern.png COMPONENT window)
  endforeach()
endif()
