runner_add_benchmark(runner_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RunnerBench.cpp LIBS runner_play)
