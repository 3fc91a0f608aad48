# glint convert's whole path (read through assimp in the fenced child, join,
# centre and scale, simplify to the store's limits, round, write) on a 1-
# and a 2-million-triangle torus, as OBJ and as binary STL.
glint_bench(bench_convert
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp
  LIBS glint_commands)
