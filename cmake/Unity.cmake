# Unity builds: a target's sources compile in batches of neighbouring files of one folder, each batch one
# translation unit that includes its files. The headers and the templates they instantiate are then
# compiled once per batch instead of once per file, which more than halves the build. The batch files
# include sources by their path below the source tree, so that every checkout compiles the same text and
# shares the compiler cache.
#
# Names at file scope (anonymous namespaces, static functions) must therefore be unique within a folder.
# A source with compile definitions of its own stays out of the batches.
#
# OPTIMIZED names folders (with their subfolders) whose code the checked (Debug) build still optimizes:
# the recognition stages run over whole pages in many tests, and at -O0 under the sanitizers that took
# minutes per test.
option(VELMORA_UNITY "Compile each library and program in batches of sources" ON)
set(VELMORA_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

function(velmora_unity_build target)
    cmake_parse_arguments(PARSE_ARGV 1 unity "" "" "OPTIMIZED")
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    if(NOT VELMORA_UNITY)
        foreach(source IN LISTS sources)
            if(NOT IS_ABSOLUTE "${source}")
                set(source "${target_dir}/${source}")
            endif()
            file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} "${source}")
            _velmora_optimize_in_checked_build("${source}" "${relative}" "${unity_OPTIMIZED}")
        endforeach()
        return()
    endif()
    set(by_folder "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${target_dir}/${source}")
        endif()
        cmake_path(NORMAL_PATH source)
        get_source_file_property(own_definitions "${source}" COMPILE_DEFINITIONS)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${source}" NORMALIZE inside)
        if(own_definitions OR NOT inside)
            continue()
        endif()
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} "${source}")
        get_filename_component(folder "${relative}" DIRECTORY)
        string(MAKE_C_IDENTIFIER "${folder}" key)
        if(NOT DEFINED folder_${key})
            list(APPEND by_folder ${key})
            set(folder_${key} "")
        endif()
        list(APPEND folder_${key} "${relative}")
    endforeach()

    set(batches "")
    set(unity_dir ${CMAKE_BINARY_DIR}/unity/${target})
    foreach(key IN LISTS by_folder)
        list(SORT folder_${key})
        set(index 0)
        set(count 0)
        set(content "")
        set(members "")
        foreach(relative IN LISTS folder_${key})
            string(APPEND content "#include \"${relative}\"\n")
            list(APPEND members "${CMAKE_SOURCE_DIR}/${relative}")
            math(EXPR count "${count} + 1")
            if(count EQUAL VELMORA_UNITY_BATCH)
                _velmora_unity_write("${unity_dir}/${key}_${index}.cpp" "${content}" "${members}" "${relative}"
                                     "${unity_OPTIMIZED}")
                list(APPEND batches "${unity_dir}/${key}_${index}.cpp")
                math(EXPR index "${index} + 1")
                set(count 0)
                set(content "")
                set(members "")
            endif()
        endforeach()
        if(count GREATER 0)
            _velmora_unity_write("${unity_dir}/${key}_${index}.cpp" "${content}" "${members}" "${relative}"
                                 "${unity_OPTIMIZED}")
            list(APPEND batches "${unity_dir}/${key}_${index}.cpp")
        endif()
    endforeach()
    target_sources(${target} PRIVATE ${batches})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    # A batch includes its sources as if they were headers: GCC then warns of every class that derives
    # from one in the source's anonymous namespace (a test fixture and its tests), which is harmless here.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# Writes a batch (only when its text changed, so that it is not compiled again) in place of its members;
# `relative` is one member's path, which names the batch's folder for the optimized ones.
function(_velmora_unity_write path content members relative optimized)
    file(CONFIGURE OUTPUT "${path}" CONTENT "${content}" @ONLY)
    set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
    _velmora_optimize_in_checked_build("${path}" "${relative}" "${optimized}")
endfunction()

# Compiles a source (or batch) at -O1 in the Debug configuration when its file lies in one of the folders.
function(_velmora_optimize_in_checked_build compiled relative folders)
    foreach(folder IN LISTS folders)
        if(relative MATCHES "^${folder}/")
            set_property(SOURCE "${compiled}" APPEND PROPERTY COMPILE_OPTIONS $<$<CONFIG:Debug>:-O1>)
            return()
        endif()
    endforeach()
endfunction()
