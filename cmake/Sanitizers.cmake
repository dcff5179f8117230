# The sanitizers of the test builds: VIREO_SANITIZE ON is AddressSanitizer with UndefinedBehaviorSanitizer
# (the test build), thread is ThreadSanitizer (the tsan build, which builds and runs only the tests whose
# code runs on several threads); the fuzz build adds coverage instrumentation for libFuzzer.
if(VIREO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(VIREO_SANITIZE STREQUAL "thread")
    set(VIREO_SANITIZE_THREAD ON)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(VIREO_SANITIZE)
    set(VIREO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${VIREO_SANITIZER_FLAGS})
    add_link_options(-fsanitize=address,undefined)
endif()

if(VIREO_SANITIZE AND NOT VIREO_FUZZ)
    # The sanitized executables are linked at a fixed address: the checks' source records and the instrumented
    # globals make a million relocations per test executable, which a position-independent one applies at
    # every start, and every test is a process of its own.
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
endif()

if(VIREO_SANITIZE_THREAD)
    # Every report fails the test (a process the tests start exits with 66). Nothing is suppressed: Mono's
    # own library is not instrumented, and the runs of the managed runtime here report nothing of it.
    # llvmpipe rasterizes on the calling thread (LP_NUM_THREADS=0): its uninstrumented worker threads and the
    # thread that waits on their fences race inside the driver (a fence read without its lock, then
    # destroyed), which says nothing of the engine's threads.
    set(VIREO_TEST_ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1" "LP_NUM_THREADS=0")
else()
    # Environment every sanitized test runs with (tools/lsan.supp holds the suppressions: Mono's runtime and
    # fontconfig's font cache). The runtime's own record of each thread's dynamic TLS blocks is off: it
    # guesses a block's range from the 16 bytes in front of it when the block starts 16 bytes into a page,
    # which under this glibc are the sanitizer heap's chunk header, and the leak check at exit then scans a
    # garbage range and dies ("Tracer caught signal 11"); the blocks are heap chunks found through each
    # thread's TLS anyway, so leaks are still found.
    set(VIREO_TEST_ENVIRONMENT
        "ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp")
endif()
