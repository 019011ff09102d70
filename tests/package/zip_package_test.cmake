# The Windows ZIP, unpacked into a fresh folder: the server registers from there with
# the system's regsvr32, the example host builds against the unpacked tree with
# mingw-w64 and reads a value under Wine (in process and from a child process), and the
# server unregisters again.
#   -DBUILD_DIR -DWORK_DIR -DHOST_SOURCE -DEXAMPLE -DTOOLCHAIN -DWINE_RUN -DGENERATOR
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

build_package(ZIP "knobset-*-win64.zip" package)
set(unpacked ${WORK_DIR}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
run(${CMAKE_COMMAND} -E chdir ${unpacked} ${CMAKE_COMMAND} -E tar xf ${package})
file(GLOB tree ${unpacked}/knobset-*)
foreach(file bin/Knobset.dll bin/knobset.exe include/knobset/Knobset.h
        include/knobset/host.h lib/cmake/Knobset/KnobsetConfig.cmake INSTALL.txt)
    if(NOT EXISTS ${tree}/${file})
        message(FATAL_ERROR "the package has no ${file}")
    endif()
endforeach()

run(${WINE_RUN} regsvr32 /s ${tree}/bin/Knobset.dll)
run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/host -G ${GENERATOR}
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DKnobset_DIR=${tree}/lib/cmake/Knobset
    -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
# Unregistered whatever the host did, so that a failure leaves the prefix clean.
foreach(host read_value sandboxed_read)
    execute_process(COMMAND ${WINE_RUN} ${WORK_DIR}/host/${host}.exe ${EXAMPLE} Ui Label
        RESULT_VARIABLE ${host}_result OUTPUT_VARIABLE ${host}_out ERROR_VARIABLE ${host}_err)
endforeach()
run(${WINE_RUN} regsvr32 /u /s ${tree}/bin/Knobset.dll)
foreach(host read_value sandboxed_read)
    if(NOT ${host}_result EQUAL 0 OR NOT ${host}_out MATCHES "^Nachhall-Länge\r?\n$")
        message(FATAL_ERROR "${host} (${${host}_result}) printed '${${host}_out}' '${${host}_err}'")
    endif()
endforeach()
