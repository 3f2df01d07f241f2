# The environment of a program CTest runs in a private home of its own:
# offscreen windows; HOME, the XDG folders and TMPDIR under `home`; the
# locale; and the sanitizers' options when they are built in. The folders
# are made by cmake/prepare-test-homes.cmake.
function(korvan_private_home_environment out home locale)
    set(_env
        QT_QPA_PLATFORM=offscreen
        HOME=${home}/home
        XDG_DATA_HOME=${home}/data
        XDG_CONFIG_HOME=${home}/config
        XDG_CACHE_HOME=${home}/cache
        XDG_RUNTIME_DIR=${home}/runtime
        TMPDIR=${home}/tmp
        LC_ALL=${locale})
    if(KORVAN_SANITIZE)
        list(APPEND _env
            ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0
            LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
    endif()
    set(${out} "${_env}" PARENT_SCOPE)
endfunction()
