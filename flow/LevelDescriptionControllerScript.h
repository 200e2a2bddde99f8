#pragma once

#include <vector>

#include "platform/assets/FieldSchema.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class EnemyController;

// Root component of every level asset: where the track starts and ends, and its enemies.
class LevelDescriptionControllerScript : public platform::Component {
  public:
    // Marker at the start of the track; its world depth (z) is the 0 of the progress bar.
    platform::ObjectRef startLength;
    // Marker at the end of the track; its world depth is the 1 of the progress bar.
    platform::ObjectRef endLength;
    // Every enemy of the level, for the reverse booster; no empty entries. Entries of enemies
    // destroyed after an absorption read as empty later on.
    std::vector<platform::Ref<EnemyController>> enemies;

    template <class D>
    static void Describe(D& d) {
        d.Field("startLength", &LevelDescriptionControllerScript::startLength);
        d.Field("endLength", &LevelDescriptionControllerScript::endLength);
        d.Field("enemies", &LevelDescriptionControllerScript::enemies,
                platform::FieldUse::Required);
    }
};
