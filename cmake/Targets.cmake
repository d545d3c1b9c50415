# How this project's targets are compiled, and where they land. Nothing here reaches a consumer.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
add_compile_options(-Wall -Wextra)

# The build lays out an install root that the host runs from.
set(BVG_ROOT ${PROJECT_BINARY_DIR}/root)
set(BVG_BIN ${BVG_ROOT}/bin/tarvix64)

# Not <boost/function.hpp>: g++ forgets the warnings that a precompiled header switches off.
set(BVG_PRECOMPILED_HEADERS
  <algorithm> <functional> <map> <memory> <mutex> <optional> <span> <string> <unordered_map>
  <unordered_set> <variant> <vector>
  <boost/container/small_vector.hpp> <boost/optional/optional.hpp>
  <boost/shared_ptr.hpp>)

# Sets `result` to the sources of the given folders and their sub-folders.
function(bvg_sources result)
  list(TRANSFORM ARGN APPEND /*.cpp OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

function(bvg_add_shared_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LIBRARY_OUTPUT_DIRECTORY ${BVG_BIN}
    INSTALL_RPATH $ORIGIN)
  target_compile_features(${name} PUBLIC cxx_std_20)
  # Calls within a library are direct.
  target_compile_options(${name} PRIVATE -fno-semantic-interposition -fno-plt)
  target_link_options(${name} PRIVATE LINKER:-Bsymbolic-functions)
endfunction()

# Builds the bundle FOLDER/NAME.so and puts its manifest beside it as NAME.json.
function(bvg_add_bundle name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;MANIFEST" "SOURCES;LIBRARIES")
  add_library(bundle_${name} MODULE ${arg_SOURCES})
  set_target_properties(bundle_${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name} LIBRARY_OUTPUT_DIRECTORY ${arg_FOLDER})
  target_link_libraries(bundle_${name} PRIVATE bvg_dispatcher ${arg_LIBRARIES})
  if(arg_MANIFEST)
    configure_file(${arg_MANIFEST} ${arg_FOLDER}/${name}.json COPYONLY)
  endif()
endfunction()
