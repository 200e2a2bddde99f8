# The runner's frame on generated levels: the assets folder is copied into the build tree and
# bench/levels/generate_level.py adds levels of 1,000, 5,000, 10,000 and 50,000 objects to it.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
    set(bench_assets ${CMAKE_CURRENT_BINARY_DIR}/runner_assets)
    set(generated_levels "")
    foreach(objects 1000 5000 10000 50000)
        set(level ${bench_assets}/Levels/Generated${objects}.json)
        add_custom_command(
            OUTPUT ${level}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_assets}/Levels
            COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/levels/generate_level.py
                    ${objects} ${level}
            DEPENDS ${CMAKE_CURRENT_LIST_DIR}/levels/generate_level.py
            COMMENT "Generating a benchmark level of ${objects} objects")
        list(APPEND generated_levels ${level})
    endforeach()
    add_custom_target(runner_bench_assets
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${RUNNER_ASSETS_DIR} ${bench_assets}
        DEPENDS ${generated_levels})
    runner_add_benchmark(runner_frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RunnerFrameBench.cpp
                         LIBS runner_play)
    target_compile_definitions(runner_frame_bench PRIVATE RUNNER_BENCH_ASSETS_DIR="${bench_assets}")
    add_dependencies(runner_frame_bench runner_bench_assets)
else()
    message(STATUS "No Python 3: runner_frame_bench (generated levels) is not built")
endif()
