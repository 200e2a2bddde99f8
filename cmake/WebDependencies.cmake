# The libraries of the WebAssembly build, as the same targets and variables the native build's
# find_package calls give. tools/web-deps builds Bullet and SQLite for WebAssembly into
# RUNNER_WEB_DEPS_PREFIX and links the header-only libraries' Debian headers into its include
# folder (the system include folder itself must stay out of an emscripten build).
set(RUNNER_WEB_DEPS_PREFIX ${CMAKE_SOURCE_DIR}/build/web-deps/prefix
    CACHE PATH "Where tools/web-deps installed the WebAssembly libraries")
set(web_include ${RUNNER_WEB_DEPS_PREFIX}/include)
set(web_lib ${RUNNER_WEB_DEPS_PREFIX}/lib)
foreach(file ${web_lib}/libsqlite3.a ${web_lib}/libBulletDynamics.a ${web_include}/nlohmann/json.hpp
             ${web_include}/fmt/format.h ${web_include}/spdlog/spdlog.h ${web_include}/CLI/CLI.hpp)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} is missing: run tools/web-deps first")
    endif()
endforeach()

# No pthreads: a browser gives threads only to pages served with cross-origin isolation headers,
# so the asset loader and the ad network run their work on the main thread in this build.
add_library(Threads::Threads INTERFACE IMPORTED)

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${web_lib}/libsqlite3.a
                      INTERFACE_INCLUDE_DIRECTORIES ${web_include})

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_include})

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${web_include})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

add_library(spdlog::spdlog INTERFACE IMPORTED)
target_include_directories(spdlog::spdlog SYSTEM INTERFACE ${web_include})
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_FMT_EXTERNAL)
target_link_libraries(spdlog::spdlog INTERFACE fmt::fmt)

add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${web_include})

set(BULLET_INCLUDE_DIRS ${web_include}/bullet)
set(BULLET_LIBRARIES ${web_lib}/libBulletDynamics.a ${web_lib}/libBulletCollision.a
    ${web_lib}/libLinearMath.a)

# C++ exceptions are part of the engine's error handling (the JSON parser, the command line):
# WebAssembly's own exception handling, which Node.js 20 and current browsers run.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)

# libc++ of this toolchain has the coroutine library only as <experimental/coroutine>
# (platform/compat/Coroutine.h), which clang flags as deprecated under C++20.
add_compile_options(-Wno-deprecated-experimental-coroutine)
