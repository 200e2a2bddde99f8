#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// An asset path checked against the assets folder.
struct AssetPath {
    enum class Problem { None, Invalid, Outside, Missing };

    Problem problem = Problem::None;
    std::string message;         // what is wrong, when problem != None
    std::filesystem::path file;  // the file, symbolic links resolved
    std::string name;            // the path inside the assets folder: "Prefabs/Enemy.json"

    bool Ok() const { return problem == Problem::None; }

    // Resolves `path` (relative to the assets folder, '/'-separated) inside `canonicalRoot`,
    // which must already be canonical. Absolute paths, ".." and backslashes are refused, a path
    // that leaves the folder through a symbolic link is Outside, and a path without an
    // extension that names no file is tried again with ".json".
    static AssetPath Resolve(const std::filesystem::path& canonicalRoot, std::string_view path);
};

}  // namespace platform
