# Desktop integration: the application's identity, its icons in the sizes the
# desktop asks for, the desktop entry and the AppStream metadata.
set(TARNELA_APP_ID "org.example.Tarnela")
set(TARNELA_RELEASE_DATE "2026-12-15")
set(_desktop_src ${PROJECT_SOURCE_DIR}/resources/desktop)
set(_desktop_out ${PROJECT_BINARY_DIR}/desktop)

# The icon is drawn once, as SVG; the fixed sizes are rendered from it.
add_executable(tarnela-svg2png ${_desktop_src}/svg2png.cpp)
target_link_libraries(tarnela-svg2png PRIVATE Qt6::Gui Qt6::Svg)

set(TARNELA_ICON_SIZES 16 24 32 48 64 128 256)
set(_icon_svg ${_desktop_src}/${TARNELA_APP_ID}.svg)
set(_icon_pngs)
foreach(size IN LISTS TARNELA_ICON_SIZES)
  set(png ${_desktop_out}/icons/hicolor/${size}x${size}/apps/${TARNELA_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_desktop_out}/icons/hicolor/${size}x${size}/apps
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:tarnela-svg2png> ${_icon_svg} ${png} ${size}
    DEPENDS tarnela-svg2png ${_icon_svg}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND _icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tarnela_icons ALL DEPENDS ${_icon_pngs})
install(FILES ${_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file(${_desktop_src}/tarnela.desktop.in
               ${_desktop_out}/${TARNELA_APP_ID}.desktop @ONLY)
configure_file(${_desktop_src}/tarnela.metainfo.xml.in
               ${_desktop_out}/${TARNELA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_desktop_out}/${TARNELA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_desktop_out}/${TARNELA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
