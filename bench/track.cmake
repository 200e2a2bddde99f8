runner_add_benchmark(track_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrackBench.cpp LIBS runner_game)
