glint_fuzz(fuzz_lines SOURCES ${CMAKE_CURRENT_LIST_DIR}/lines.cpp LIBS fuzzcore)
