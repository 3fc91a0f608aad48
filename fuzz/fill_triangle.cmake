glint_fuzz(fuzz_fill_triangle SOURCES ${CMAKE_CURRENT_LIST_DIR}/fill_triangle.cpp LIBS fuzzcore)
