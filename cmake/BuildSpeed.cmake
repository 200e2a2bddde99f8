# What makes a clean build quick, in one place (CI builds every preset from nothing on a small
# machine): a faster linker, and one precompiled header shared by every GoogleTest program.
# Neither changes what is built or what the tests check.
include_guard(GLOBAL)
include(CheckLinkerFlag)

# mold, else lld: either links the test programs several times faster than ld.bfd, most of all
# the sanitizer builds. RUNNER_LINKER=default keeps the compiler's own.
set(RUNNER_LINKER "auto" CACHE STRING "Linker for -fuse-ld: auto (mold, else lld, else the default), mold, lld or default")
set_property(CACHE RUNNER_LINKER PROPERTY STRINGS auto mold lld default)
if(NOT EMSCRIPTEN AND NOT RUNNER_LINKER STREQUAL "default")
    if(RUNNER_LINKER STREQUAL "auto")
        set(runner_linkers mold lld)
    else()
        set(runner_linkers ${RUNNER_LINKER})
    endif()
    foreach(linker ${runner_linkers})
        check_linker_flag(CXX -fuse-ld=${linker} RUNNER_HAVE_LINKER_${linker})
        if(RUNNER_HAVE_LINKER_${linker})
            add_link_options(-fuse-ld=${linker})
            break()
        endif()
    endforeach()
endif()

# Every GoogleTest program reuses one precompiled header of GoogleTest and the standard headers
# the tests use most. The header is made by runner_test_pch with only the flags and definitions
# that every test program shares (the sanitizers, the warnings, GoogleTest's own); the programs'
# own definitions (folders compiled in) are not in it, which GCC accepts as they are not used by
# the header. A program whose flags differ gets -Winvalid-pch, an error in the ci and sanitizer
# presets.
option(RUNNER_TEST_PCH "Share one precompiled header among the test programs" ON)

function(runner_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        runner_collect_targets(${subdir} sub)
        list(APPEND targets ${sub})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(runner_share_test_pch)
    if(NOT RUNNER_TEST_PCH OR NOT TARGET GTest::gtest)
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/runner_test_pch.cpp)
    if(NOT EXISTS ${source})
        file(WRITE ${source} "// The host of the test programs' shared precompiled header.\n")
    endif()
    add_library(runner_test_pch OBJECT ${source})
    target_link_libraries(runner_test_pch PRIVATE GTest::gtest runner_options)
    target_precompile_headers(runner_test_pch PRIVATE
        <gtest/gtest.h>
        <algorithm>
        <cmath>
        <cstdint>
        <filesystem>
        <fstream>
        <functional>
        <memory>
        <string>
        <vector>)
    runner_collect_targets(${CMAKE_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        get_target_property(libs ${target} LINK_LIBRARIES)
        get_target_property(own_pch ${target} PRECOMPILE_HEADERS)
        if(type STREQUAL "EXECUTABLE" AND "GTest::gtest" IN_LIST libs AND NOT own_pch)
            target_precompile_headers(${target} REUSE_FROM runner_test_pch)
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL runner_share_test_pch)

# Unity builds (CMAKE_UNITY_BUILD, on in the asan, tsan, fuzz and web presets): each target's
# sources are compiled a batch at a time, so the headers they share are parsed once per batch
# rather than once per file. A source that cannot share a batch (a helper of the same name in
# an anonymous namespace as another file's, or a local type that GCC's -Wsubobject-linkage
# flags once the file is no longer the main one) is listed here, from the project root, and is
# compiled on its own. The dev preset builds every file on its own, and the ci preset every file
# but the tests' (RUNNER_UNITY_TESTS below), so each still compiles by itself.
set(RUNNER_UNITY_BUILD_ALONE
    platform/physics/detail/TriggerTracker.cpp
    platform/render/QuadBatch.cpp
    platform/render/SceneRenderer.cpp
    shop/ShopControllerScript.cpp
    track/EnemyController.cpp
    tests/app/RealLevelsTest.cpp
    tests/app/RunnerAdsTest.cpp)
# Targets built file by file even in a unity build: their files share too many local names
# (json aliases of different types, helpers of the same name) to sort out one by one.
set(RUNNER_UNITY_BUILD_OFF platform_assets)

# RUNNER_UNITY_TESTS (on in the ci preset) makes unity builds of the GoogleTest programs only:
# the libraries' files still compile one by one there, and the tests' in the dev build.
option(RUNNER_UNITY_TESTS "Unity builds of the GoogleTest programs (batches of 16)" OFF)

function(runner_unity_build_alone)
    if(NOT CMAKE_UNITY_BUILD AND NOT RUNNER_UNITY_TESTS)
        return()
    endif()
    runner_collect_targets(${CMAKE_SOURCE_DIR} targets)
    foreach(target ${targets})
        if(target IN_LIST RUNNER_UNITY_BUILD_OFF)
            set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
            continue()
        endif()
        if(RUNNER_UNITY_TESTS)
            get_target_property(type ${target} TYPE)
            get_target_property(libs ${target} LINK_LIBRARIES)
            if(type STREQUAL "EXECUTABLE" AND "GTest::gtest" IN_LIST libs)
                set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
            endif()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(dir ${target} SOURCE_DIR)
        if(NOT sources)
            continue()
        endif()
        foreach(source ${sources})
            # Relative names are read from the top folder, so the property gets the full path.
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
            cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR}
                       OUTPUT_VARIABLE relative)
            if(relative IN_LIST RUNNER_UNITY_BUILD_ALONE)
                set_source_files_properties(${path} DIRECTORY ${dir}
                                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL runner_unity_build_alone)
