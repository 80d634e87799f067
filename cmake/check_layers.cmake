# Fails when a source file includes a header of a layer above its own.
#   cmake -DROOT=<source tree> -P check_layers.cmake
# Each folder may include its own headers and those of the folders listed for it; system and
# Qt headers (angle brackets) are not checked. A folder missing from the table is an error, so a
# new layer has to be placed before it builds.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_layers.cmake")
endif()

set(allowed_src/core       core)
set(allowed_src/link       core link)
set(allowed_src/store      core store)
set(allowed_src/session    core link store session)
set(allowed_src/commands   core link store session commands)
set(allowed_src/ops        core link store session commands ops)
set(allowed_src/personnel  core store personnel)
set(allowed_src/records    core store records)
set(allowed_src/ui         core link store session commands ops personnel records ui)
set(allowed_tools/termsim  core link termsim)
set(allowed_tools/cli      core link store session commands ops personnel records cli)
# Unit tests see the layer they test, what lies below it, the shared test support and, as a
# terminal to talk to, the simulator.
set(allowed_tests/unit/link      core link support unit)
set(allowed_tests/unit/store     core store support unit)
set(allowed_tests/unit/commands  core link store session commands support unit termsim)
set(allowed_tests/unit/ops       core link store session commands ops support unit termsim)
set(allowed_tests/unit/personnel core store personnel support unit)
set(allowed_tests/unit/records   core store records support unit)
set(allowed_tests/unit/termsim   core link termsim support unit)
set(allowed_tests/support        core store support)
set(layers src/core src/link src/store src/session src/commands src/ops src/personnel
           src/records src/ui tools/termsim tools/cli tests/unit/link tests/unit/store
           tests/unit/commands tests/unit/ops tests/unit/personnel tests/unit/records
           tests/unit/termsim tests/support)

file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp
     ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp ${ROOT}/tests/unit/*.h ${ROOT}/tests/unit/*.cpp
     ${ROOT}/tests/support/*.h ${ROOT}/tests/support/*.cpp)
set(faults "")
foreach(f ${files})
  set(layer "")
  foreach(l ${layers})
    string(FIND "${f}" "${l}/" at)
    if(at EQUAL 0)
      set(layer ${l})
    endif()
  endforeach()
  if(layer STREQUAL "")
    if(NOT f STREQUAL "src/main.cpp")
      string(APPEND faults "${f}: in no layer\n")
    endif()
    continue()
  endif()
  file(STRINGS ${ROOT}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    string(FIND "${header}" "/" slash)
    if(slash EQUAL -1)
      continue() # a header beside the file
    endif()
    string(SUBSTRING "${header}" 0 ${slash} target)
    if(NOT target IN_LIST allowed_${layer})
      string(APPEND faults "${f}: ${layer} may not include \"${header}\"\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Include that breaks the layering:\n${faults}")
endif()
list(LENGTH files n)
message(STATUS "Layering holds in ${n} files")
