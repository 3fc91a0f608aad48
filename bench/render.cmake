# The frame stages of the renderer, and whole frames, on the reference torus
# (assets/objects/torus15k.plg: 15000 triangles, 7500 vertices).
glint_bench(bench_render
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_frame_stages.cpp
  LIBS core_state_support glintcore platform_offscreen)
