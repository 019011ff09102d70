# What `cmake --install` puts in place for plugin hosts: the server, the knobset tool,
# the interfaces header and, on Linux, the platform libraries and headers a host builds
# on; a CMake package (find_package(Knobset), target Knobset::Knobset) and a pkg-config
# file (knobset.pc). Included from tools/CMakeLists.txt, after every target exists.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(knobset_include_root ${CMAKE_INSTALL_INCLUDEDIR}/knobset)
set(knobset_package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Knobset)

install(TARGETS Knobset knobset
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_BINARY_DIR}/server/generated/Knobset.h DESTINATION ${knobset_include_root})
# The host library: #include <knobset/host.h>.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/knobset/ DESTINATION ${knobset_include_root}
    FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/knobset/examples)

if(WIN32)
    # The system has the platform; a host needs the interface and class ids (the DOM's
    # among them, which mingw's libuuid lacks) and the platform headers the host library
    # includes, which on Windows include the system's.
    install(TARGETS knobset_interface_ids knobset_msxml ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/include/platform
        DESTINATION ${knobset_include_root})
    set(package_include_dirs ${CMAKE_INSTALL_INCLUDEDIR} ${knobset_include_root})
    set(package_libraries
        ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:knobset_interface_ids>
        ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:knobset_msxml> ole32 oleaut32 uuid)
    set(pc_cflags "-I\${includedir} -I\${includedir}/knobset")
    set(pc_libs " -lknobset_interface_ids -lknobset_msxml -lole32 -loleaut32 -luuid")
else()
    # The libraries a host links (the COM runtime reaches the others on its own), and
    # every platform library, since the server and the runtime load them.
    set(host_areas com oleaut msxml registry resource win32)
    set(platform_targets)
    foreach(area IN ITEMS ${host_areas} rpc)
        list(APPEND platform_targets knobset_${area})
    endforeach()
    install(TARGETS ${platform_targets} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/include/platform
        ${PROJECT_SOURCE_DIR}/platform/include/widl-compat
        DESTINATION ${knobset_include_root})
    # Installed libraries find each other in their folder, the tool finds them from its own.
    set_target_properties(Knobset ${platform_targets} PROPERTIES INSTALL_RPATH "$ORIGIN")
    file(RELATIVE_PATH libraries_from_tool /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
    set_target_properties(knobset PROPERTIES INSTALL_RPATH "$ORIGIN/${libraries_from_tool}")

    set(package_include_dirs ${CMAKE_INSTALL_INCLUDEDIR} ${knobset_include_root}
        ${knobset_include_root}/widl-compat)
    set(package_libraries)
    set(pc_libs)
    foreach(area IN ITEMS ${host_areas})
        list(APPEND package_libraries ${CMAKE_INSTALL_LIBDIR}/libknobset-${area}.so)
        string(APPEND pc_libs " -lknobset-${area}")
    endforeach()
    set(pc_cflags
        "-I\${includedir} -I\${includedir}/knobset -I\${includedir}/knobset/widl-compat")
endif()

set(package_server ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:Knobset>)
if(WIN32)
    set(package_server ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:Knobset>)
endif()
set(package_tool ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:knobset>)

# The config template takes plain lists; generator expressions are resolved afterwards.
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KnobsetConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/KnobsetConfig.cmake.in
    INSTALL_DESTINATION ${knobset_package_folder})
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/package/KnobsetConfig.cmake
    INPUT ${PROJECT_BINARY_DIR}/package/KnobsetConfig.cmake.in)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/KnobsetConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/KnobsetConfig.cmake
    ${PROJECT_BINARY_DIR}/package/KnobsetConfigVersion.cmake
    DESTINATION ${knobset_package_folder})

# The prefix as seen from the pkg-config folder, so that the installed tree can move.
file(RELATIVE_PATH pc_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pc_prefix "${pc_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/knobset.pc.in ${PROJECT_BINARY_DIR}/package/knobset.pc
    @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/knobset.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
