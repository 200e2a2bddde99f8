#include "platform/assets/AssetPath.h"

#include <system_error>

#include <fmt/core.h>

namespace platform {

namespace {

AssetPath Fail(AssetPath::Problem problem, std::string message) {
    AssetPath result;
    result.problem = problem;
    result.message = std::move(message);
    return result;
}

bool IsInside(const std::filesystem::path& root, const std::filesystem::path& file) {
    auto r = root.begin();
    auto f = file.begin();
    for (; r != root.end(); ++r, ++f) {
        if (f == file.end() || *r != *f)
            return false;
    }
    return f != file.end();
}

}  // namespace

AssetPath AssetPath::Resolve(const std::filesystem::path& canonicalRoot, std::string_view path) {
    namespace fs = std::filesystem;
    // fmt rather than "\"" + ...: g++ 12 at -O3 warns falsely (-Wrestrict) on the latter.
    const std::string quoted = fmt::format("\"{}\"", path);
    if (path.empty())
        return Fail(Problem::Invalid, "empty asset path");
    if (path.find('\0') != std::string_view::npos) {
        return Fail(Problem::Invalid, "asset path " + quoted + " holds a NUL character");
    }
    if (path.find('\\') != std::string_view::npos) {
        return Fail(Problem::Invalid, "asset path " + quoted + " uses '\\'; write paths with '/'");
    }
    const fs::path relative(path);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
        return Fail(Problem::Outside, "asset path " + quoted +
                                          " is absolute; write it relative to the assets folder");
    }
    for (const fs::path& part : relative) {
        if (part == "..") {
            return Fail(Problem::Outside, "asset path " + quoted +
                                              " uses \"..\", which could "
                                              "leave the assets folder");
        }
    }

    std::error_code error;
    fs::path candidate = (canonicalRoot / relative).lexically_normal();
    if (!fs::is_regular_file(candidate, error) && !relative.has_extension()) {
        fs::path withExtension = candidate;
        withExtension += ".json";
        if (fs::exists(withExtension, error))
            candidate = std::move(withExtension);
    }
    if (!fs::exists(candidate, error)) {
        return Fail(Problem::Missing, "asset " + quoted + " not found");
    }
    // Symbolic links inside the folder are fine as long as they end inside it.
    fs::path file = fs::canonical(candidate, error);
    if (error)
        return Fail(Problem::Missing, "asset " + quoted + " cannot be opened: " + error.message());
    if (!IsInside(canonicalRoot, file)) {
        return Fail(
            Problem::Outside,
            "asset path " + quoted + " leads outside the assets folder through a symbolic link");
    }
    AssetPath result;
    result.name = file.lexically_relative(canonicalRoot).generic_string();
    result.file = std::move(file);
    return result;
}

}  // namespace platform
