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
