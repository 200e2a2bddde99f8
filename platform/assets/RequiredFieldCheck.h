#pragma once

#include <vector>

#include "platform/assets/AssetError.h"
#include "platform/assets/Blueprint.h"

namespace platform {

// Checks the FieldUse of every field of every component in a blueprint as it will be
// instanced: nested prefabs expanded, overrides applied, references resolved. A reference
// marked Required must be set (a list marked Required: each entry set); a list marked NonEmpty
// must have at least one entry, each set. A record's members are checked wherever the record
// is held (a field, a list entry, a member of another record), also when a file leaves the
// record out and the members keep their empty defaults.
//
// Each problem is appended to `errors` against the blueprint's file, the object's path, the
// component and the field ("waypoints[2].target"). Returns whether the blueprint passed.
bool CheckRequiredFields(const Blueprint& blueprint, std::vector<AssetError>& errors);

}  // namespace platform
