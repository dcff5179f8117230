# Warning flags for the project's own targets (not for dependencies).
set(VIREO_WARNING_FLAGS
    -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers)
if(VIREO_WERROR)
    list(APPEND VIREO_WARNING_FLAGS -Werror)
endif()

function(vireo_apply_warnings target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VIREO_WARNING_FLAGS}>)
endfunction()
