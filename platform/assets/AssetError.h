#pragma once

#include <string>

namespace platform {

// One problem found in an asset, with where it is. Empty parts are left out of the text:
//   Levels/Level1.json: object "Track/Enemy3", component EnemyController, field "health":
//   expected an integer, got "five"
struct AssetError {
    std::string file;       // path inside the assets folder, as written or resolved
    std::string object;     // object path from the file's root ("Track/Enemy3"); the root by name
    std::string component;  // component type name
    std::string field;  // field or key, with list indices and record members: "waypoints[2].speed"
    std::string message;

    std::string ToString() const;

    static AssetError In(std::string file, std::string object = {}) {
        AssetError error;
        error.file = std::move(file);
        error.object = std::move(object);
        return error;
    }
};

}  // namespace platform
