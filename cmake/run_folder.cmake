# cmake -DFOLDER=F -DFILES="a;b" -P run_folder.cmake: the scratch working
# folder of `make run` and its examples. Each file is copied in when F lacks
# it; one that is there already is the user's work from an earlier run, and
# is kept.
file(MAKE_DIRECTORY ${FOLDER})
foreach(file ${FILES})
    get_filename_component(name ${file} NAME)
    if(NOT EXISTS ${FOLDER}/${name})
        file(COPY ${file} DESTINATION ${FOLDER})
    endif()
endforeach()
