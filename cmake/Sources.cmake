# Each module is a folder; its sources are picked up by globbing so that a new file needs no list edit.
function(velmora_glob_sources out)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# A library whose modules are not written yet still needs one source file to exist as a target.
function(velmora_placeholder_if_empty var name)
    if(NOT ${var})
        set(file ${CMAKE_BINARY_DIR}/placeholders/${name}.cpp)
        if(NOT EXISTS ${file})
            file(WRITE ${file} "// ${name} has no sources yet.\n")
        endif()
        set(${var} ${file} PARENT_SCOPE)
    endif()
endfunction()
