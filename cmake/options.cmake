# mq_options: the warnings every target of the project is built with. Each
# target links it privately, so the flags never leak to anyone linking us.
option(MQ_WERROR "Treat warnings as errors (on in make test and CI)" OFF)

add_library(mq_options INTERFACE)
target_compile_options(mq_options INTERFACE
    -Wall -Wextra -Wpedantic
    -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wmissing-declarations
    $<$<BOOL:${MQ_WERROR}>:-Werror>)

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
