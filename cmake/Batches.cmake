# Compiling a target's sources in batches, several sources to one translation
# unit, parses the shared headers (the JSON library, the RPC and codec
# templates, GoogleTest) and generates their inline code once per batch
# rather than once per source: a clean build takes about half the CPU time.
# scripts/build and CI turn batches on (-DZELK_BATCHES=ON); a plain configure,
# as an editor or IDE does it, compiles every source on its own, so editing
# one source recompiles only that source.
#
# A batch holds sources of one folder only: the sorted sources of a folder
# are cut into batches of `size`, so adding or removing a source rebuilds
# only the batches of its own folder.
#
# A batch shares one unnamed namespace between its sources, so two sources
# of a folder must not define the same file-local name in the same
# namespace. Builds without batches (the sanitized build) compile every
# source on its own, which checks that each one includes what it uses.
option(ZELK_BATCHES "Compile the library and the tests in batches of sources" OFF)

function(zelk_compile_in_batches target size)
  if(NOT ZELK_BATCHES)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(SORT sources)
  set(folders "")
  foreach(source IN LISTS sources)
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(skip OR NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
      continue()
    endif()
    cmake_path(GET source PARENT_PATH folder)
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${size}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
