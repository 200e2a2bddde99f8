runner_add_benchmark(frame_loop_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameLoopBench.cpp
                     LIBS platform_scene platform_loop)
