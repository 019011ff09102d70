# Packages of the install tree: a ZIP for Windows (with INSTALL.txt), a Debian package
# for Linux. `cpack --config build/<preset>/CPackConfig.cmake` builds the one for the
# preset's target. Included after Install.cmake.
set(CPACK_PACKAGE_NAME knobset)
set(CPACK_PACKAGE_VENDOR "Knobset")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Read-only object model over a plugin's XML configuration, for plugin hosts")
set(CPACK_PACKAGE_CONTACT "Knobset developers <knobset@localhost>")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/package/INSTALL.txt
        ${PROJECT_BINARY_DIR}/package/INSTALL.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/package/INSTALL.txt DESTINATION .)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libpugixml1v5")
endif()
include(CPack)
