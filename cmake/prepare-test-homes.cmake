# Gives every test a fresh, private home: HOME, the XDG folders and TMPDIR of
# each test point below <build>/test-homes/<test>. Run by CTest as a fixture.
if(NOT DEFINED HOMES)
    message(FATAL_ERROR "HOMES not set")
endif()
file(REMOVE_RECURSE ${HOMES})
foreach(_test IN LISTS TESTS)
    foreach(_sub home data config cache runtime tmp)
        file(MAKE_DIRECTORY ${HOMES}/${_test}/${_sub})
    endforeach()
    file(CHMOD ${HOMES}/${_test}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
