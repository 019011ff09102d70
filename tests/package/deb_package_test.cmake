# The Debian package, unpacked with dpkg -x into a scratch root: its tool registers the
# server beside it and lists an example, and the example host builds against it.
#   -DBUILD_DIR -DWORK_DIR -DHOST_SOURCE -DEXAMPLE -DGENERATOR
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

build_package(DEB "knobset_*.deb" package)
run(dpkg-deb --field ${package} Package Version Architecture)
if(NOT out MATCHES "Package: knobset\nVersion: [0-9.]+\nArchitecture: amd64")
    message(FATAL_ERROR "package fields: ${out}")
endif()
set(root ${WORK_DIR}/root)
run(dpkg -x ${package} ${root})
set(ENV{KNOBSET_REGISTRY} ${WORK_DIR}/registry.reg)

run(${root}/usr/bin/knobset register)
if(NOT out MATCHES "^registered ${root}/usr/lib/")
    message(FATAL_ERROR "the packaged tool registered another server: ${out}")
endif()
run(${root}/usr/bin/knobset get ${root}/usr/share/knobset/examples/reverb.xml Preset Mix)
if(NOT out STREQUAL "25\n")
    message(FATAL_ERROR "knobset get printed '${out}'")
endif()

run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/host -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${root}/usr -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
foreach(host read_value sandboxed_read)
    run(${WORK_DIR}/host/${host} ${EXAMPLE} Ui Label)
    if(NOT out STREQUAL "Nachhall-Länge\n")
        message(FATAL_ERROR "${host} printed '${out}'")
    endif()
endforeach()
run(${root}/usr/bin/knobset unregister)
