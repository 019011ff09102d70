# A room's headers are included by the room's name ("logging/log.h", "comclass/x.h"),
# and only by the targets that link the room's library.
#
# knobset_room_headers(TARGET ROOM): TARGET publishes the calling folder as "ROOM/...".
# Its include root is a folder of the build tree that holds nothing but a link named ROOM
# to that folder, so that linking TARGET reaches this one room, never its neighbours.
function(knobset_room_headers target room)
    set(root ${CMAKE_BINARY_DIR}/room_headers/${target})
    get_filename_component(parent ${root}/${room} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${room} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()
