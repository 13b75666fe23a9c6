# `cmake --install`: the program in bin, the shipped folder as share/zove (where the program looks
# for it, beside bin), and a desktop entry with its icon, drawn at build time by desktop/make_icon.py.
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ZOVE_ICON "${PROJECT_BINARY_DIR}/desktop/zove.png")
add_custom_command(OUTPUT "${ZOVE_ICON}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/desktop"
    COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/desktop/make_icon.py" "${ZOVE_ICON}" 256
    DEPENDS "${PROJECT_SOURCE_DIR}/desktop/make_icon.py"
    COMMENT "Drawing the app icon"
    VERBATIM)
add_custom_target(zove_icon ALL DEPENDS "${ZOVE_ICON}")

install(TARGETS zove RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${ZOVE_SHIPPED_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/zove")
install(FILES "${PROJECT_SOURCE_DIR}/desktop/zove.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${ZOVE_ICON}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps")
if(TARGET test_app)
    add_dependencies(test_app zove_icon)
endif()
