set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

# Floating-point results must not depend on whether a kernel was compiled with FMA at hand.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Werror;-ffp-contract=off>")

if(CMAKE_BUILD_TYPE STREQUAL "Sanitize")
    set(VORN_SANITIZE ON)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_compile_options(-O1 -gline-tables-only -fno-omit-frame-pointer -fsanitize=address,undefined
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
    enable_language(RC)
    add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0601)
    # GCC does not align the Windows stack for AVX spills.
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wa,-muse-unaligned-vector-move>")
    # Interprocedural register allocation trusts the clobbers of the caller's own copy of an inline function, but the
    # PE linker may keep another object's copy, made at another optimisation level, which clobbers more.
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-fno-ipa-ra>")
    add_link_options(-static -Wl,--dynamicbase,--high-entropy-va,--nxcompat)
else()
    add_link_options(-pthread)
endif()
