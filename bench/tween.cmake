runner_add_benchmark(tween_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/TweenBench.cpp
                     LIBS platform_tween platform_scene platform_loop)
# Debian's tweeny (header-only, libtweeny-dev) plays the same moves beside the engine's tweens.
find_path(TWEENY_INCLUDE_DIR tweeny/tweeny.h)
if(TWEENY_INCLUDE_DIR)
    target_include_directories(tween_bench SYSTEM PRIVATE ${TWEENY_INCLUDE_DIR})
    target_compile_definitions(tween_bench PRIVATE RUNNER_HAVE_TWEENY=1)
else()
    message(STATUS "No tweeny headers (libtweeny-dev): tween_bench runs without the comparison")
    target_compile_definitions(tween_bench PRIVATE RUNNER_HAVE_TWEENY=0)
endif()
