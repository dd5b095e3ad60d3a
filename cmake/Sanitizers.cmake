if(REELWICK_SANITIZE)
  # Applied globally so the plug-in module, the platform library, the engine
  # and the test executables share one sanitizer runtime.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
