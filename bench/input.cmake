runner_add_benchmark(input_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/InputBench.cpp
                     LIBS platform_input)
