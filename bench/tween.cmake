runner_add_benchmark(tween_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/TweenBench.cpp
                     LIBS platform_tween platform_scene platform_loop)
