# Warning and sanitizer flags for the project's own targets (not for third-party code).
add_library(velmora_options INTERFACE)
target_compile_options(velmora_options INTERFACE -Wall -Wextra)
if(VELMORA_WERROR)
    target_compile_options(velmora_options INTERFACE -Werror)
    # GCC 12 takes std::string assignments inlined at -O2/-O3 for overlapping copies (-Wrestrict), a false
    # report that GCC 13 no longer makes: optimized builds keep it a warning and stop only on real ones.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(velmora_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-Wno-error=restrict>)
    endif()
endif()

if(VELMORA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # GCC 12 gives every one of UBSan's check records (1.6 million in the test program) an AddressSanitizer
    # redzone and registers it at start, which made each start of a test program cost seconds. Global
    # redzones are off; heap and stack keep theirs, and UBSan's bounds check still guards indexing of fixed
    # tables.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(--param=asan-globals=0)
    endif()
endif()

if(VELMORA_TSAN)
    if(VELMORA_SANITIZE)
        message(FATAL_ERROR "VELMORA_TSAN and VELMORA_SANITIZE cannot be combined")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Coverage for libFuzzer in every library the fuzz targets link.
if(VELMORA_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
