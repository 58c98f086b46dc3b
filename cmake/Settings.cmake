# What a maker of the product sets before real use. Code reads these from "build_settings.h".

set(VORN_UID_ROOT "2.25.667337644641971" CACHE STRING "Organisation root of every generated UID")
set(VORN_IMPLEMENTATION_CLASS_UID "${VORN_UID_ROOT}.2" CACHE STRING "Implementation Class UID (0002,0012)")
set(VORN_HELP_ADDRESS "" CACHE STRING "Address of the on-line help; empty: none is opened")
set(VORN_LINK_ADDRESS "" CACHE STRING "Address behind the link on the about page; empty: none is opened")

# A UID has at most 64 characters, and the generator needs the rest.
string(LENGTH "${VORN_UID_ROOT}" length)
if(length GREATER 20)
    message(FATAL_ERROR "VORN_UID_ROOT has ${length} characters; the limit is 20")
endif()
foreach(uid VORN_UID_ROOT VORN_IMPLEMENTATION_CLASS_UID)
    if(NOT ${uid} MATCHES "^[0-2](\\.(0|[1-9][0-9]*))+$")
        message(FATAL_ERROR "${uid} is not a UID: ${${uid}}")
    endif()
endforeach()

configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in" "${PROJECT_BINARY_DIR}/generated/build_settings.h")
add_library(build_settings INTERFACE)
target_include_directories(build_settings INTERFACE "${PROJECT_BINARY_DIR}/generated")
