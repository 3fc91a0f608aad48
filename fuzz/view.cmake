# render_frame shares its file with draw_frame, which presents through the
# platform layer; the offscreen backend answers those two calls and is not
# under test, so it is linked as it is built for glint.
glint_fuzz(fuzz_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/view.cpp LIBS fuzzcore platform_offscreen)
