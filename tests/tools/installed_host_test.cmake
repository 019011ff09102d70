# Installs the build into a fresh prefix, builds examples/host against it with
# find_package(Knobset), registers the installed server with the installed tool and
# reads one value through each example host.
#   -DBUILD_DIR -DWORK_DIR -DHOST_SOURCE -DEXAMPLE -DGENERATOR
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(ENV{KNOBSET_REGISTRY} ${WORK_DIR}/registry.reg)

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/host -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)

run(${prefix}/bin/knobset register)
if(NOT out MATCHES "^registered ${prefix}/")
    message(FATAL_ERROR "the installed tool registered another server: ${out}")
endif()
run(${WORK_DIR}/host/read_value ${EXAMPLE} Ui Label)
if(NOT out STREQUAL "Nachhall-Länge\n")
    message(FATAL_ERROR "read_value printed '${out}'")
endif()
# The same value read by a child process through the proxies, the host keeping the
# configuration.
run(${WORK_DIR}/host/sandboxed_read ${EXAMPLE} Ui Label)
if(NOT out STREQUAL "Nachhall-Länge\n")
    message(FATAL_ERROR "sandboxed_read printed '${out}'")
endif()

# pkg-config finds the same headers and libraries.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
    set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
    run(${PKG_CONFIG} --cflags --libs knobset)
    if(NOT out MATCHES "/include/knobset " OR NOT out MATCHES "-lknobset-com")
        message(FATAL_ERROR "pkg-config gave '${out}'")
    endif()
endif()
