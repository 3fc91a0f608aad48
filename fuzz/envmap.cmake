glint_fuzz(fuzz_envmap_chain SOURCES ${CMAKE_CURRENT_LIST_DIR}/envmap_chain.cpp LIBS fuzzcore)
glint_fuzz(fuzz_decompress SOURCES ${CMAKE_CURRENT_LIST_DIR}/decompress.cpp LIBS fuzzcore)
# The writer of glint envmap pack, compiled in with the same instrumentation.
glint_fuzz(fuzz_envmap_writer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/envmap_writer.cpp ${CMAKE_SOURCE_DIR}/tools/glint/envmap/envmap_rdc.cpp
  LIBS fuzzcore)
