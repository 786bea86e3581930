# Shared compile settings and helpers for every target of the project.

set(ZEL_WARNINGS -Wall -Wextra)
add_compile_options(${ZEL_WARNINGS})

if(ZEL_SANITIZE STREQUAL "asan")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ZEL_SANITIZE STREQUAL "tsan")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ZEL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZEL_SANITIZE must be empty, asan or tsan")
endif()

# The sources of a folder, picked up as files are added (no list to keep in step).
function(zel_sources out dir)
  file(GLOB _s CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${_s} PARENT_SCOPE)
endfunction()

# A static library made of one folder's sources.
function(zel_folder_library name dir)
  zel_sources(_src ${dir})
  if(_src)
    add_library(${name} STATIC ${_src})
  else()
    add_library(${name} INTERFACE)
  endif()
endfunction()
