# run(COMMAND...): runs it, fails the test with its output unless it exits 0; its
# standard output is left in `out`.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
        ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

# build_package(GENERATOR GLOB VARIABLE): the one package cpack builds from BUILD_DIR, into WORK_DIR/packages.
function(build_package generator pattern result_variable)
    file(REMOVE_RECURSE ${WORK_DIR})
    run(cpack -G ${generator} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/packages)
    file(GLOB packages ${WORK_DIR}/packages/${pattern})
    list(LENGTH packages count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "expected one package, found: ${packages}")
    endif()
    set(${result_variable} ${packages} PARENT_SCOPE)
endfunction()
