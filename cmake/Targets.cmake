set(VORN_DIST "${PROJECT_SOURCE_DIR}/build/dist")

# Builds what ships, and nothing else.
add_custom_target(dist)

# vorn_expose(<target> <scope> <path>...)
#
# Headers are included by their path from the top of the tree, but the top itself is on no include path. A target
# gets links to just its own folders (or single files), and passes them on to whoever links it: an include that goes
# against the dependencies does not compile.
function(vorn_expose target scope)
    set(root "${PROJECT_BINARY_DIR}/include/${target}")
    foreach(path IN LISTS ARGN)
        file(REAL_PATH "${path}" original)
        file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${original}")
        cmake_path(GET name PARENT_PATH parent)
        file(MAKE_DIRECTORY "${root}/${parent}")
        file(CREATE_LINK "${original}" "${root}/${name}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} "${root}")
endfunction()

# vorn_library(<name> SOURCES <file>... [EXPOSE <path>...] [LINK <library>...])
#
# A static library that exposes the calling folder, or the given paths. Sources named *_avx2.cpp are compiled for
# AVX2; they are entered only after a check of the processor.
function(vorn_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;EXPOSE;LINK")
    if(NOT arg_EXPOSE)
        set(arg_EXPOSE .)
    endif()
    add_library(${name} STATIC ${arg_SOURCES})
    vorn_expose(${name} PUBLIC ${arg_EXPOSE})
    target_link_libraries(${name} PUBLIC ${arg_LINK})

    list(FILTER arg_SOURCES INCLUDE REGEX "_avx2\\.cpp$")
    set_source_files_properties(${arg_SOURCES} PROPERTIES COMPILE_OPTIONS "-mavx2;-mbmi;-mbmi2;-mlzcnt")
    if(VORN_SANITIZE)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp)
    endif()
endfunction()

# vorn_dll(<name> FILE <file name> VERSION <a.b.c.d> DESCRIPTION <text> [FOLDER <output folder>]
#          [SOURCES <file>...] [LINK <library>...])
#
# A DLL with a version resource, built into the shipping folder unless another is given. It exports what its .def
# file or its declarations name, and nothing else.
function(vorn_dll name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE;VERSION;DESCRIPTION;FOLDER" "SOURCES;LINK")
    if(NOT arg_FOLDER)
        set(arg_FOLDER "${VORN_DIST}")
    endif()
    string(REPLACE "." "," numbers "${arg_VERSION}")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/version.rc.in" ${name}_version.rc @ONLY)
    cmake_path(GET arg_FILE STEM stem)
    cmake_path(GET arg_FILE EXTENSION extension)

    add_library(${name} MODULE ${arg_SOURCES} "${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc")
    target_link_libraries(${name} PRIVATE ${arg_LINK})
    target_link_options(${name} PRIVATE -s -Wl,--exclude-all-symbols)
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${stem} SUFFIX ${extension} LINKER_LANGUAGE CXX
                                             LIBRARY_OUTPUT_DIRECTORY "${arg_FOLDER}")
    if(arg_FOLDER STREQUAL VORN_DIST)
        add_dependencies(dist ${name})
    endif()
endfunction()

# vorn_ship(<subfolder> <file>...) copies files into the shipping folder.
function(vorn_ship subfolder)
    foreach(file IN LISTS ARGN)
        cmake_path(GET file FILENAME name)
        configure_file("${file}" "${VORN_DIST}/${subfolder}/${name}" COPYONLY)
    endforeach()
endfunction()
