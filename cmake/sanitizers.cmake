# GOLDEN_ROOK_SANITIZE: empty, "address" (with undefined behaviour) or "thread".
set(GOLDEN_ROOK_SANITIZE "" CACHE STRING "Sanitizer build: address or thread")
if(GOLDEN_ROOK_SANITIZE STREQUAL "address")
  # -O1, after the build type's -O2: what AddressSanitizer is meant to run at, the
  # same checks, and a third less time compiling with the undefined-behaviour
  # checks, the longest build of the CI run.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Under this instrumentation g++ reports values inside the standard library
    # (std::function within std::regex) as maybe uninitialised where they are
    # not; the plain builds keep the warning.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
elseif(GOLDEN_ROOK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT GOLDEN_ROOK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "GOLDEN_ROOK_SANITIZE must be empty, address or thread")
endif()
