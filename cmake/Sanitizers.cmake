if(REELWICK_SANITIZE AND REELWICK_TSAN)
  message(FATAL_ERROR "REELWICK_SANITIZE and REELWICK_TSAN cannot be combined: "
                      "ThreadSanitizer does not run beside AddressSanitizer")
endif()
if(REELWICK_SANITIZE)
  # Applied globally so the plug-in module, the platform library, the engine
  # and the test executables share one sanitizer runtime.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # GCC's flow analysis reports uninitialised reads inside the standard
  # library (std::regex, std::function) once the sanitizers instrument it;
  # the sanitizers themselves check those reads at run time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
if(REELWICK_TSAN)
  # Everything that runs on a worker thread (decoding ahead, the file
  # reader's completions) is checked for races; globally, for the same one
  # runtime in every module of the process.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # As under the other sanitizers, GCC's flow analysis of the instrumented
  # standard library reports what is not there (uninitialised reads, and
  # frees of a local whose vector it cannot follow).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized -Wno-tsan -Wno-free-nonheap-object)
  endif()
  add_library(reelwick_tsan_suppressions OBJECT ${CMAKE_CURRENT_LIST_DIR}/TsanSuppressions.cpp)
  link_libraries(reelwick_tsan_suppressions)
endif()
