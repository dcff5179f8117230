# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build (the test build); the fuzz build adds
# coverage instrumentation for libFuzzer.
if(VIREO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(VIREO_SANITIZE)
    set(VIREO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_compile_options(${VIREO_SANITIZER_FLAGS})
    add_link_options(-fsanitize=address,undefined)
endif()

# Environment every sanitized test runs with (see tools/lsan.supp for the only suppression).
set(VIREO_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=1:halt_on_error=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp")
