# glint convert's reading, fence and later steps, compiled in with the same
# instrumentation; the importer library itself is the system's (and runs in
# the fenced child).
find_package(assimp REQUIRED)
find_package(meshoptimizer REQUIRED)
set(IMPORTER_FUZZ_SOURCES "")
foreach(step fence import io_system gltf_graph prepare shells fit plg facing progress)
  list(APPEND IMPORTER_FUZZ_SOURCES ${CMAKE_SOURCE_DIR}/tools/glint/convert/convert_${step}.cpp)
endforeach()
list(APPEND IMPORTER_FUZZ_SOURCES ${CMAKE_SOURCE_DIR}/tools/glint/files/output_file.cpp)
glint_fuzz(fuzz_importer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/importer.cpp ${IMPORTER_FUZZ_SOURCES}
  LIBS fuzzcore assimp::assimp meshoptimizer::meshoptimizer)
