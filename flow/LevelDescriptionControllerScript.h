#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Root component of every level asset: where the track starts and ends.
class LevelDescriptionControllerScript : public platform::Component {
  public:
    // Marker at the start of the track; its world depth (z) is the 0 of the progress bar.
    platform::ObjectRef startLength;
    // Marker at the end of the track; its world depth is the 1 of the progress bar.
    platform::ObjectRef endLength;

    template <class D>
    static void Describe(D& d) {
        d.Field("startLength", &LevelDescriptionControllerScript::startLength);
        d.Field("endLength", &LevelDescriptionControllerScript::endLength);
    }
};
