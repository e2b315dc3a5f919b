# CPCONV_CPU_LEVELS: the names of the codec's CPU levels, best first, read
# from the one list of them in codec/levels.cpp (its lines {"NAME", ...}), so
# that CMake runs each test program once per level without a list of its own.
file(STRINGS ${PROJECT_SOURCE_DIR}/codec/levels.cpp CPCONV_LEVEL_LINES REGEX "^ *\\{\"[a-z0-9_]+\", ")
set(CPCONV_CPU_LEVELS "")
foreach(line ${CPCONV_LEVEL_LINES})
  string(REGEX REPLACE "^ *\\{\"([a-z0-9_]+)\",.*" "\\1" name "${line}")
  list(APPEND CPCONV_CPU_LEVELS ${name})
endforeach()
if(NOT CPCONV_CPU_LEVELS)
  message(FATAL_ERROR "no CPU levels found in codec/levels.cpp")
endif()
