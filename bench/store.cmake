runner_add_benchmark(store_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoreBench.cpp LIBS platform_store)
