# glint convert's reading, fence and later steps, compiled in with the same
# instrumentation; the importer library itself is the system's (and runs in
# the fenced child). Every file of convert/ and objects/ (which convert's
# placement shares with shape) but the commands themselves, so a step added
# or moved there is fuzzed without a list to keep.
find_package(assimp REQUIRED)
find_package(meshoptimizer REQUIRED)
set(GLINT_DIR ${CMAKE_SOURCE_DIR}/tools/glint)
file(GLOB IMPORTER_FUZZ_SOURCES CONFIGURE_DEPENDS ${GLINT_DIR}/convert/*.cpp ${GLINT_DIR}/objects/*.cpp)
list(REMOVE_ITEM IMPORTER_FUZZ_SOURCES ${GLINT_DIR}/convert/convert.cpp ${GLINT_DIR}/objects/check.cpp
  ${GLINT_DIR}/objects/shape.cpp)
list(APPEND IMPORTER_FUZZ_SOURCES ${GLINT_DIR}/files/output_file.cpp ${GLINT_DIR}/cli/progress_line.cpp
  ${GLINT_DIR}/cli/printable.cpp ${GLINT_DIR}/cli/cli.cpp)
glint_fuzz(fuzz_importer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/importer.cpp ${IMPORTER_FUZZ_SOURCES}
  LIBS fuzzcore assimp::assimp meshoptimizer::meshoptimizer)
