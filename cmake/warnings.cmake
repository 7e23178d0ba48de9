# Warnings are on for everything we build; GOLDEN_ROOK_WERROR turns them into errors.
option(GOLDEN_ROOK_WERROR "Treat warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic)
if(GOLDEN_ROOK_WERROR)
  add_compile_options(-Werror)
endif()
