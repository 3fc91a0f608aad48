glint_fuzz(fuzz_plg_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/plg_reader.cpp LIBS fuzzcore)
