runner_add_benchmark(physics_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhysicsBench.cpp
                     LIBS platform_physics platform_scene platform_loop)
