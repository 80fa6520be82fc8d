# What `cmake --install <build> [--prefix DIR]` puts in place: the programs, Quaver's desktop
# entry and its icon, as XPM among the pixmaps and as PNG in the icon theme.
include(GNUInstallDirs)

foreach(program quaver halod quaver-cli)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

if(TARGET quaver)
    set(quaver_icon_xpm ${CMAKE_SOURCE_DIR}/resources/icons/quaver.xpm)
    set(quaver_icon_png ${CMAKE_BINARY_DIR}/resources/quaver.png)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/quaver.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${quaver_icon_xpm} DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)

    find_package(Qt6 REQUIRED COMPONENTS Gui)
    add_executable(quaver_xpm_to_png ${CMAKE_SOURCE_DIR}/resources/xpm_to_png.cpp)
    target_link_libraries(quaver_xpm_to_png PRIVATE Qt6::Gui)
    set_target_properties(quaver_xpm_to_png PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/resources)
    add_custom_command(OUTPUT ${quaver_icon_png}
        COMMAND quaver_xpm_to_png ${quaver_icon_xpm} ${quaver_icon_png}
        DEPENDS quaver_xpm_to_png ${quaver_icon_xpm}
        COMMENT "Program icon as PNG")
    add_custom_target(quaver_icon_png ALL DEPENDS ${quaver_icon_png})
    add_dependencies(quaver quaver_icon_png)
    install(FILES ${quaver_icon_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
endif()
