# cmake -DBENCHMARKS="a;b" -DWORKING_DIRECTORY=D -P run_benchmarks.cmake:
# runs every benchmark in turn, each printing its table, and ends with a
# summary. One that reports a fault does not hide the tables of the rest;
# the run fails at the end when any did.
set(failed)
foreach(benchmark ${BENCHMARKS})
    get_filename_component(name ${benchmark} NAME)
    message(STATUS "Running ${name}")
    execute_process(COMMAND ${benchmark} WORKING_DIRECTORY ${WORKING_DIRECTORY}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        list(APPEND failed "${name} (${status})")
    endif()
endforeach()
if(failed)
    list(JOIN failed ", " failed)
    message(FATAL_ERROR "benchmarks that reported a fault: ${failed}")
endif()
message(STATUS "every benchmark ran")
