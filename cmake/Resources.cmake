# Resources embedded at build time: defines knobset_add_resources(target rc-file).
# On Windows the resource compiler links the script's resources into the module. On
# Linux knobset-rc (tools/rc) generates a C++ source with a table that
# FindResourceW finds through the module handle.
if(WIN32)
    enable_language(RC)
endif()

set(KNOBSET_RESOURCE_TABLE_DIR ${CMAKE_CURRENT_LIST_DIR}/../platform/resource)

# knobset_add_resources(TARGET RC_FILE); RC_FILE relative to the calling folder.
function(knobset_add_resources target rc_file)
    get_filename_component(script ${rc_file} ABSOLUTE)
    if(WIN32)
        target_sources(${target} PRIVATE ${script})
        return()
    endif()
    get_filename_component(stem ${rc_file} NAME_WE)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_resources.cpp)
    add_custom_command(
        OUTPUT ${generated}
        COMMAND knobset_rc ${script} ${generated} ${generated}.d
        DEPENDS knobset_rc ${script}
        DEPFILE ${generated}.d
        COMMENT "Embedding the resources of ${rc_file}"
        VERBATIM)
    target_sources(${target} PRIVATE ${generated})
    set_source_files_properties(${generated} PROPERTIES
        INCLUDE_DIRECTORIES ${KNOBSET_RESOURCE_TABLE_DIR})
    # FindResourceW looks the table up among the module's exported symbols.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    endif()
endfunction()
