glint_fuzz(fuzz_shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell.cpp LIBS fuzzshell)
