# mq_options: the warnings every target of the project is built with. Each
# target links it privately, so the flags never leak to anyone linking us.
option(MQ_WERROR "Treat warnings as errors (on in make test and CI)" OFF)

add_library(mq_options INTERFACE)
target_compile_options(mq_options INTERFACE
    -Wall -Wextra -Wpedantic
    -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wmissing-declarations
    $<$<BOOL:${MQ_WERROR}>:-Werror>)

# Position-independent executables, and the hardening a distribution builds
# with: stack protector, read-only relocations bound at start-up, and the
# checked string and memory functions wherever the build type optimizes (they
# need optimization, and a "None" build brings the packager's own flags).
# The sanitizer build has checks of its own and goes without.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
option(MQ_HARDEN "Build with the stack protector, full RELRO and _FORTIFY_SOURCE" ON)
# Where the compiler and the processor have them, also the probes that keep
# the stack from jumping a guard page and the marks of control-flow
# protection (x86's CET).
if(MQ_HARDEN AND NOT MQ_SANITIZE)
    add_compile_options(-fstack-protector-strong
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
    add_link_options(LINKER:-z,relro,-z,now)
    include(CheckCXXCompilerFlag)
    foreach(flag -fstack-clash-protection -fcf-protection)
        string(MAKE_C_IDENTIFIER "MQ_HAS${flag}" has_flag)
        check_cxx_compiler_flag(${flag} ${has_flag})
        if(${has_flag})
            add_compile_options(${flag})
        endif()
    endforeach()
endif()

# No path of the build machine in what we build, debugging data included:
# the source folder is recorded as ".", and the build folder, wherever it
# is (inside the sources or not), as "build", so that two builds of the same
# sources in different folders are the same to the byte. The build folder's
# map comes last: g++ takes the last map that matches, clang the longest.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

# Debugging data as DWARF 4, which valgrind 3.19 reads: clang 14 writes
# DWARF 5 by default, and valgrind's memcheck then loses the sources of its
# reports. (Only the format; whether there is debugging data at all is still
# the build type's choice.)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fdebug-default-version=4)
endif()

# mq_library(name sources...): a static library of the project with its
# warnings, its public headers in include/ beside the sources.
function(mq_library name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PRIVATE mq_options)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    endif()
endfunction()

# mq_program(name library): a program of the suite, a thin main over its
# library and the POSIX terminal, installed where mq finds it.
function(mq_program name library)
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${library} toolkit_posix mq_options)
endfunction()
