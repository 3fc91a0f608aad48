# glint convert's reading, fence and later steps, compiled in with the same
# instrumentation; the importer library itself is the system's (and runs in
# the fenced child).
find_package(assimp REQUIRED)
find_package(meshoptimizer REQUIRED)
# Every step file of convert/ (convert.cpp, the command, is not one), so a
# new step is compiled in without a list to keep.
file(GLOB IMPORTER_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/glint/convert/convert_*.cpp)
list(APPEND IMPORTER_FUZZ_SOURCES
  ${CMAKE_SOURCE_DIR}/tools/glint/cli/cli.cpp
  ${CMAKE_SOURCE_DIR}/tools/glint/cli/printable.cpp
  ${CMAKE_SOURCE_DIR}/tools/glint/cli/progress_line.cpp
  ${CMAKE_SOURCE_DIR}/tools/glint/files/output_file.cpp)
glint_fuzz(fuzz_importer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/importer.cpp ${IMPORTER_FUZZ_SOURCES}
  LIBS fuzzcore assimp::assimp meshoptimizer::meshoptimizer)
