glint_fuzz(fuzz_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/view.cpp LIBS fuzzcore)
