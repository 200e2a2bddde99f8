# The renderer on the largest real level, in a hidden window (the offscreen driver without a
# display).
runner_add_benchmark(render_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderBench.cpp
                     LIBS runner_play platform_render)
