# Shared warning set; CI turns them into errors.
add_library(reelwick_warnings INTERFACE)
target_compile_options(reelwick_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Wformat=2 -Wimplicit-fallthrough -Wno-missing-field-initializers)
if(REELWICK_WERROR)
  target_compile_options(reelwick_warnings INTERFACE -Werror)
endif()
