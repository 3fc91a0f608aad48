glint_fuzz(fuzz_envmap_chain SOURCES ${CMAKE_CURRENT_LIST_DIR}/envmap_chain.cpp LIBS fuzzcore)
glint_fuzz(fuzz_decompress SOURCES ${CMAKE_CURRENT_LIST_DIR}/decompress.cpp LIBS fuzzcore)
