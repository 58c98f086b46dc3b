include(GoogleTest)

# GoogleTest is built from its packaged sources, so that each build has one made by its own compiler.
set(VORN_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's source tree")
add_library(googletest STATIC
    "${VORN_GOOGLETEST_SOURCES}/googletest/src/gtest-all.cc"
    "${VORN_GOOGLETEST_SOURCES}/googlemock/src/gmock-all.cc"
    "${VORN_GOOGLETEST_SOURCES}/googlemock/src/gmock_main.cc")
foreach(part googletest googlemock)
    target_include_directories(googletest SYSTEM PUBLIC "${VORN_GOOGLETEST_SOURCES}/${part}/include"
                                                 PRIVATE "${VORN_GOOGLETEST_SOURCES}/${part}")
endforeach()
target_compile_options(googletest PRIVATE -O1 -w -UUNICODE)

# vorn_test(<name> SOURCES <file>... [LINK <library>...] [DEPENDS <target>...] [PROPERTIES <name> <value>...])
#
# A GoogleTest program whose tests CTest runs one by one, as "<build>.<suite>.<test>". Tests that change the
# machine's registry take "PROPERTIES RESOURCE_LOCK registry".
function(vorn_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK;DEPENDS;PROPERTIES")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE test_support ${arg_LINK})
    # Optimising test bodies costs more time than it saves.
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O1>)
    if(arg_DEPENDS)
        add_dependencies(${name} ${arg_DEPENDS})
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${VORN_BUILD_NAME}." NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST
                         DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 ${arg_PROPERTIES})
endfunction()

# vorn_fuzzer(<name> SOURCES <file>... LINK <library>... [RUNS <count>] [SEEDS <command>...])
#
# A libFuzzer program of the sanitizer build, and a test that runs it briefly with a fixed seed. The SEEDS command
# fills the folder that it gets as its last argument, build/sanitize/corpus/<name>, with starting inputs.
function(vorn_fuzzer name)
    if(NOT VORN_SANITIZE)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "RUNS" "SOURCES;LINK;SEEDS")
    if(NOT arg_RUNS)
        set(arg_RUNS 20000)
    endif()
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LINK})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME "fuzz.${name}" COMMAND "${PROJECT_SOURCE_DIR}/scripts/fuzz-briefly" $<TARGET_FILE:${name}> ${arg_RUNS}
                                         "${PROJECT_BINARY_DIR}/corpus/${name}" ${arg_SEEDS})
endfunction()
