# Reading env.map (a 66336-byte image, stored and compressed), presenting a
# frame, and glint envmap pack of a 4-megapixel picture.
glint_bench(bench_envmap
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/envmap_bench.cpp
  LIBS glint_commands glintcore)
