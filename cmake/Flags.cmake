# The compile and link flags of the project's own targets, given to each target (tarn_target_flags) rather
# than to the directory, so that third-party code built in the tree (googletest in the cross build) keeps
# its own. Shared by the main build and the generator tools when they are projects of their own.
option(TARN_WARNINGS_AS_ERRORS "Fail the build on any compiler warning in the project's own code" ON)

function(tarn_target_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(TARN_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TARN_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TARN_FUZZ)
    # Coverage for libFuzzer everywhere; only the fuzz targets link its driver (-fsanitize=fuzzer).
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TARN_SANITIZE_THREAD)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(WIN32)
    # Self-contained binaries: no runtime DLLs of the cross toolchain beside them.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()
