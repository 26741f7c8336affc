# Writes a file that the configure step generates, but only when its contents
# change: a new time stamp would rebuild everything that depends on it.
function(qv_write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

# The warnings of our own code, the same for GCC and clang (CI builds with
# both): a name that hides another one is as suspect as an unused one.
function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  if(QV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# One static library per layer: every .cpp of the layer's folder (sub-folders included).
function(qv_layer name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/qv_${name}_empty.cpp)
    qv_write_if_changed(${stub} "// layer ${name} has no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(qv_${name} STATIC ${srcs})
  target_include_directories(qv_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  qv_warnings(qv_${name})
  foreach(dep IN LISTS ARGN)
    target_link_libraries(qv_${name} PUBLIC qv_${dep})
  endforeach()
endfunction()
