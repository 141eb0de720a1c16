# Hardens the ELF builds as Debian hardens its packages, which lintian's hardening checks read.
if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

# A position-independent executable, so address space randomisation moves the program too.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
# Full RELRO: relocations resolved at start-up, then made read-only.
add_link_options(LINKER:-z,relro,-z,now)

# FORTIFY's checks need the optimiser to know buffer sizes, and they get in a sanitizer's way,
# so only optimised builds without a sanitizer get them.
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  add_compile_options(
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
