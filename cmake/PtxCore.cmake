# ptx_core_library(<name> SOURCES ... [DEPS ...])
# A core library: includes resolve from the source root ("knobs/KnobSet.h"),
# and nothing of Qt, JACK or X11 is reachable from it (checked by a test that
# scans the core folders, see tests/CMakeLists.txt).
function(ptx_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()
