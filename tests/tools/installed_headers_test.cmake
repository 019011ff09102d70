# Installs the build into a fresh prefix and compiles, as a host would, one file that
# includes every installed header in alphabetical order and one in reverse order: a
# name defined by two headers breaks one of them.
#   -DBUILD_DIR -DWORK_DIR -DCXX
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed (${result}): ${err}")
endif()

set(include_root ${prefix}/include/knobset)
file(GLOB_RECURSE headers RELATIVE ${include_root} ${include_root}/*.h)
list(FILTER headers EXCLUDE REGEX "^widl-compat/")
list(LENGTH headers count)
if(count LESS 2)
    message(FATAL_ERROR "only ${count} installed headers under ${include_root}: ${headers}")
endif()
list(SORT headers)

foreach(order IN ITEMS alphabetical reverse)
    if(order STREQUAL reverse)
        list(REVERSE headers)
    endif()
    set(source ${WORK_DIR}/${order}.cpp)
    set(text "")
    foreach(header IN LISTS headers)
        string(APPEND text "#include \"${header}\"\n")
    endforeach()
    file(WRITE ${source} "${text}")
    execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Werror
            -I${include_root} -I${include_root}/widl-compat ${source}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the ${count} installed headers in ${order} order do not compile "
            "together:\n${text}\n${out}${err}")
    endif()
endforeach()
message(STATUS "${count} installed headers compile together in either order")
