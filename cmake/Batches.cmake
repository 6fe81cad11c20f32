# Compiling a target's sources in batches, several sources to one translation
# unit, parses the shared headers (the JSON library, the RPC and codec
# templates, GoogleTest) and generates their inline code once per batch
# rather than once per source: a clean build takes about half the CPU time.
# Sources are sorted by path, so a batch mostly holds one folder; a smaller
# batch leaves more of them to compile side by side.
#
# A batch shares one unnamed namespace between its sources, so two sources
# of a target must not define the same file-local name in the same
# namespace. Builds configured with -DZELK_BATCHES=OFF (the sanitized build)
# compile every source on its own, which checks that each one includes what
# it uses.
option(ZELK_BATCHES "Compile the library and the tests in batches of sources" ON)

function(zelk_compile_in_batches target size)
  if(ZELK_BATCHES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  endif()
endfunction()
